/*
 * Simulates a base station and radio modules from a LiveDeviceConfig, producing sample blocks
 * whose contents follow the tick clock. SwayGenerator yields one acceleration sample per call.
 * LiveSampleSource owns a set of sensors, each with its own generator, and on every Fill works out
 * from the tick count and the rate how many samples are due since Start, then packs whole blocks
 * into the caller's buffer. LiveKabrix drives one source for device 0, and LiveSendrix drives one
 * per module. Data flows only after OpenDevice and then StartMeasurement; GetValues before either
 * gives a count of 0.
 */
#include "platform/devices/live_devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/devices/sample_block.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"

namespace t6 {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRawPerG = 16384.0;

// Rounds to the nearest integer and saturates at the int16 limits, so an oversized amplitude
// flattens at ±32767 instead of wrapping.
std::int16_t Clamp16(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// Zero-fills the whole destination first, so a short text ends in zero bytes; a text of `length`
// bytes or more fills it with no terminator. A null or empty destination is left alone.
void CopyText(const QByteArray& from, std::uint8_t* to, std::size_t length)
{
    if (!to || length == 0)
        return;
    std::memset(to, 0, length);
    std::memcpy(to, from.constData(), std::min<std::size_t>(length, static_cast<std::size_t>(from.size())));
}

}  // namespace

// ---- sway ----

SwayGenerator::SwayGenerator(unsigned seed, int milliG, int leanMilliG, int sidewaysMilliG, int circleMilliG)
    : amplitude_(milliG / 1000.0 * kRawPerG),
      swingX_((sidewaysMilliG + circleMilliG) / 1000.0 * kRawPerG),
      swingY_(circleMilliG / 1000.0 * kRawPerG),
      rng_(seed)
{
    // All draws come from rng_ in a fixed order, so a given seed always produces the same sway
    // with the same standard library.
    std::uniform_real_distribution<double> phase(0.0, kTwoPi);
    // Slow postural sway, a faster correction and a little tremor.
    const double lo[3] = {0.12, 0.45, 1.1};
    const double hi[3] = {0.35, 0.90, 1.9};
    // Each axis gets three components, one from each frequency band in Hz, each with its own
    // random phase, so X and Y never move in lockstep.
    for (int i = 0; i < 3; ++i) {
        fx_[i] = std::uniform_real_distribution<double>(lo[i], hi[i])(rng_);
        fy_[i] = std::uniform_real_distribution<double>(lo[i], hi[i])(rng_);
        px_[i] = phase(rng_);
        py_[i] = phase(rng_);
    }
    // The lean's direction lies between the axes, so that it shows on both.
    const double direction = kTwoPi / 8.0 * (1 + 2 * std::uniform_int_distribution<int>(0, 3)(rng_));
    // The direction is (1 + 2k) * pi/4 for k in 0..3, always diagonal; e.g. 300 mG is 4915.2 raw,
    // and at pi/4 both leanX_ and leanY_ come to about 3475.6.
    const double lean = leanMilliG / 1000.0 * kRawPerG;
    leanX_ = lean * std::cos(direction);
    leanY_ = lean * std::sin(direction);
}

// Stateful: every call advances rng_ and the filtered noise, so the result depends on how often it
// was called, not only on t; Fill calls it once per sample in sample order.
TXYZ SwayGenerator::At(double t)
{
    // The weights sum to 1, so the oscillating part never exceeds amplitude_ on either axis.
    static const double weight[3] = {0.6, 0.3, 0.1};
    double x = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        x += weight[i] * std::sin(kTwoPi * fx_[i] * t + px_[i]);
        y += weight[i] * std::sin(kTwoPi * fy_[i] * t + py_[i]);
    }
    // Slowly varying noise, a few percent of the amplitude.
    nx_ = 0.9 * nx_ + 0.1 * noise_(rng_);
    ny_ = 0.9 * ny_ + 0.1 * noise_(rng_);
    // The 0.9/0.1 filter settles at about 0.23 standard deviations, so with n = 0.15 * amplitude_
    // the noise is roughly 3.4% of the amplitude.
    const double n = 0.15 * amplitude_;
    // The lean: a raised cosine from second 1 to second 3.
    const double lean = t > 1.0 && t < 3.0 ? 0.5 * (1.0 - std::cos(kTwoPi * (t - 1.0) / 2.0)) : 0.0;
    // The swing: a sine sideways and a cosine forward, grown in over a
    // raised cosine in the first second so that it begins at the centre.
    const double grow = t < 1.0 ? 0.5 * (1.0 - std::cos(kTwoPi * t / 2.0)) : 1.0;
    // One full turn every kSwingSeconds. swingX_ holds sideways plus circle, so 100 mG sideways
    // with 50 mG circle gives a 150 by 50 mG ellipse. At t = 0.5, grow is 0.5; the lean peaks at t
    // = 2 and is 0.5 at t = 1.5.
    const double turn = kTwoPi * t / kSwingSeconds;
    const double swingX = grow * swingX_ * std::sin(turn);
    const double swingY = grow * swingY_ * std::cos(turn);
    // Z stays near 1 g, with unfiltered noise at a tenth of the amplitude.
    return TXYZ{Clamp16(amplitude_ * x + lean * leanX_ + swingX + n * nx_),
                Clamp16(amplitude_ * y + lean * leanY_ + swingY + n * ny_),
                Clamp16(kRawPerG + 0.1 * amplitude_ * noise_(rng_))};
}

// ---- sample source ----

void LiveSampleSource::AddSensor(std::uint8_t channel, std::uint8_t battery, std::uint8_t rssi, SwayGenerator sway)
{
    // Each sensor starts with no samples produced; Fill writes the sensors in the order they were
    // added.
    sensors_.push_back(Sensor{channel, battery, rssi, std::move(sway), 0});
}

void LiveSampleSource::Start(std::uint32_t now)
{
    running_ = true;
    // startTick_ is the zero of all sample times. The per-sensor reset below restarts lean and
    // swing at each measurement, but the generators' noise state carries over.
    startTick_ = now;
    for (Sensor& s : sensors_)
        s.produced = 0;
}

double LiveSampleSource::SecondsSinceStart(std::uint32_t now) const
{
    // Subtracting in uint32 survives tick wrap-around: a start at 0xFFFFFF00 and now at 0x00000100
    // give 512 ms, 0.512 s.
    return static_cast<std::uint32_t>(now - startTick_) / 1000.0;
}

std::uint8_t LiveSampleSource::InputFlagsAt(double seconds) const
{
    // Both bits high while released; bit 0 low for 0.3 s at each press.
    if (buttonSeconds_ <= 0)
        return 0x03;
    // With buttonSeconds_ = 5, phases 4.7 to 5 give 0x02, so the first press starts at 4.7 s and
    // each lasts 0.3 s.
    const double phase = std::fmod(seconds, static_cast<double>(buttonSeconds_));
    return phase >= buttonSeconds_ - 0.3 ? 0x02 : 0x03;
}

std::uint16_t LiveSampleSource::Fill(std::uint8_t* buffer, std::size_t length, std::uint32_t now)
{
    if (!running_ || sensors_.empty() || !buffer)
        return 0;
    // The 32-bit difference is widened before multiplying by the rate, so the product cannot
    // overflow.
    const std::uint64_t elapsed = static_cast<std::uint32_t>(now - startTick_);
    // Samples due per sensor since Start, rounded down: 1234 ms at 50 Hz gives 61.
    const std::uint64_t due = elapsed * static_cast<std::uint64_t>(rateHz_) / 1000u;
    // Whole blocks that fit the smaller of the caller's length and maxBytes_.
    const std::size_t room = std::min(length, maxBytes_) / kSampleBlockSize;
    // The room is split evenly among the sensors: 10 blocks and 4 sensors allow 2 each. When it is
    // under one block per sensor, nothing is written even though samples are due.
    const std::uint64_t perSensor = room / sensors_.size();
    if (perSensor == 0)
        return 0;
    std::uint64_t blocks = 0;
    for (Sensor& s : sensors_) {
        // Only whole blocks count: with due 61, produced 50 and 5 per block, 2 blocks are ready
        // and one sample waits for the next poll.
        std::uint64_t ready = (due - std::min(due, s.produced)) / static_cast<std::uint64_t>(perBlock_);
        if (ready > perSensor) {
            if (!keepBacklog_)
                s.produced += (ready - perSensor) * static_cast<std::uint64_t>(perBlock_);
            ready = perSensor;
        }
        // Each round below writes at most one block per sensor, so sensors are interleaved block
        // by block and the rounds run as long as the sensor with the most ready blocks.
        blocks = std::max(blocks, ready);
    }
    std::size_t written = 0;
    for (std::uint64_t b = 0; b < blocks; ++b) {
        for (Sensor& s : sensors_) {
            // Skips a sensor whose whole blocks are already written while others still have some.
            if ((due - std::min(due, s.produced)) < static_cast<std::uint64_t>(perBlock_))
                continue;
            if (written + kSampleBlockSize > room * kSampleBlockSize)
                break;
            std::vector<TXYZ> samples;
            for (int i = 0; i < perBlock_; ++i)
                samples.push_back(s.sway.At(static_cast<double>(s.produced + static_cast<std::uint64_t>(i)) / rateHz_));
            // Time of the block's first sample; all its samples share the input bits of that
            // moment.
            const double t = static_cast<double>(s.produced) / rateHz_;
            s.produced += static_cast<std::uint64_t>(perBlock_);
            // With channelBase_ 2, sensor 1 would be 3; with base 3, every sensor is 3.
            const auto channel = static_cast<std::uint8_t>(std::min(3, s.channel + channelBase_));
            // Count is the source's block size, 5 for USB and 3 for radio; sample slots beyond it
            // stay zero.
            const SampleBlock block = MakeSampleBlock(channel, static_cast<std::uint8_t>(perBlock_), samples,
                                                      s.battery, s.rssi, InputFlagsAt(t));
            std::memcpy(buffer + written, block.bytes.data(), kSampleBlockSize);
            written += kSampleBlockSize;
        }
    }
    // written never exceeds room whole blocks, which fits within both length and maxBytes_.
    return static_cast<std::uint16_t>(written);
}

// ---- base station ----

LiveKabrix::LiveKabrix(const LiveDeviceConfig& config) : config_(config)
{
    // At most four sensors: the wired ones take the first places and the radio ones follow. Seeds
    // use offsets 0 to 3, while the modules' seeds start at offset 10, so no two sensors share
    // one.
    const int n = config_.wiredSensors + config_.radioSensors;
    for (int s = 0; s < n && s < 4; ++s) {
        const bool radio = s >= config_.wiredSensors;
        // Only radio-paired sensors carry a battery level and signal; wired ones report 0 for
        // both.
        source_.AddSensor(static_cast<std::uint8_t>(s), radio ? 120 : 0, radio ? 0xC9 : 0,
                          SwayGenerator(config_.seed * 100u + s, config_.swayMilliG, config_.leanMilliG));
    }
    source_.SetButtonSeconds(config_.buttonSeconds);
    // The default rate applies until SetOptions sets another.
    source_.SetRate(SampleRateForIndex(kDefaultSampleRateIndex));
}

int LiveKabrix::GetDeviceCount() { return config_.stationPresent ? 1 : 0; }

int LiveKabrix::OpenDevice(int dev)
{
    // Returns 0 on success, 1 otherwise; only index 0 opens, and only with a station present.
    open_ = IsStation(dev);
    return open_ ? 0 : 1;
}

void LiveKabrix::SetBaudRate(int, int) {}

void LiveKabrix::CloseDevice(int dev)
{
    if (dev == 0) {
        open_ = false;
        source_.Stop();
    }
}

int LiveKabrix::OpenDeviceEx(int dev, int) { return OpenDevice(dev); }

void LiveKabrix::StopMeasurement(int dev)
{
    if (dev == 0)
        source_.Stop();
}

void LiveKabrix::GetFWBasis(int dev, std::uint8_t* text, std::size_t length)
{
    CopyText(IsStation(dev) ? config_.stationFirmware : QByteArray(), text, length);
}

int LiveKabrix::GetDeviceCountRepeat() { return config_.stationPresent ? 1 : 0; }

void LiveKabrix::SetOptions(int dev, int rateIndex, int, int)
{
    if (IsStation(dev))
        source_.SetRate(SampleRateForIndex(rateIndex));
}

void LiveKabrix::GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount,
                             std::array<std::uint8_t, 4>& battery, std::array<std::uint8_t, 4>& rssi,
                             DeviceTextTable& table1, DeviceTextTable& table2, DeviceTextTable& table3)
{
    // The outputs are left as they were when the station is absent or not open.
    if (!IsStation(dev) || !open_)
        return;
    radioCount = static_cast<std::uint8_t>(config_.radioSensors);
    wiredCount = static_cast<std::uint8_t>(config_.wiredSensors);
    for (int j = 0; j < 4; ++j) {
        // The battery, signal and radio-serial entries fill from index 0 for radioSensors places,
        // and the wired serials fill from index 0 for wiredSensors places, independent of where
        // each kind sits in the sample source.
        const bool radio = j < config_.radioSensors;
        battery[static_cast<std::size_t>(j)] = radio ? 120 : 0;  // 3.0 V
        rssi[static_cast<std::size_t>(j)] = radio ? 0xC9 : 0;    // -55 dB
        table1[static_cast<std::size_t>(j)] = MakeDeviceText(radio ? QByteArray("RS-0000") + char('1' + j) : "");
        table2[static_cast<std::size_t>(j)] = MakeDeviceText("FW 1.05");
        table3[static_cast<std::size_t>(j)] =
            MakeDeviceText(j < config_.wiredSensors ? QByteArray("WS-0000") + char('1' + j) : "");
    }
}

void LiveKabrix::GetIN_PORT(int dev, std::uint8_t& flags)
{
    // When not measuring, the flags are those at time 0, which are both released, 0x03, since
    // buttonSeconds is a whole number.
    if (IsStation(dev) && open_)
        flags = source_.Running() ? source_.InputFlagsAt(source_.SecondsSinceStart(TickCount()))
                                  : source_.InputFlagsAt(0);
}

void LiveKabrix::StartMeasurement(int dev)
{
    if (IsStation(dev) && open_)
        source_.Start(TickCount());
}

void LiveKabrix::GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
{
    // Fill itself returns 0 while the source is stopped, so polling before StartMeasurement yields
    // nothing.
    count = IsStation(dev) && open_ ? source_.Fill(buffer, length, TickCount()) : 0;
}

// ---- radio modules ----

LiveSendrix::LiveSendrix(const LiveDeviceConfig& config, int radioRateIndex)
{
    // Each module gets its own source with 3-sample blocks and radio limits, so a backlog waits
    // instead of being dropped. The rate is fixed here from radioRateIndex, since SetOptions only
    // records options.
    for (std::size_t m = 0; m < config.modules.size(); ++m) {
        Module mod;
        mod.config = config.modules[m];
        mod.source = std::make_unique<LiveSampleSource>(kMaxCountRadio);
        mod.source->SetRadioLimits();
        mod.source->SetRate(SampleRateForIndex(radioRateIndex));
        // Only modules whose serial has 'A' as its fourth character get the seat swing; all others
        // pass 0 for both swings.
        const bool seat = mod.config.serial.size() >= 4 && mod.config.serial[3] == 'A';
        // At most two sensors per module, whatever channels says.
        for (int c = 0; c < mod.config.channels && c < 2; ++c)
            mod.source->AddSensor(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(mod.config.battery), 0xC4,
                                  SwayGenerator(config.seed * 100u + 10u + static_cast<unsigned>(m) * 2u + c,
                                                config.swayMilliG, config.leanMilliG,
                                                seat ? config.seatSidewaysMilliG : 0,
                                                seat ? config.seatCircleMilliG : 0));
        // Moved, because Module holds its source through a unique_ptr.
        modules_.push_back(std::move(mod));
    }
}

// Returns null for any index outside modules_, and every caller treats that as no device.
LiveSendrix::Module* LiveSendrix::module(int dev)
{
    if (dev < 0 || dev >= static_cast<int>(modules_.size()))
        return nullptr;
    return &modules_[static_cast<std::size_t>(dev)];
}

int LiveSendrix::GetDeviceCount() { return static_cast<int>(modules_.size()); }

int LiveSendrix::OpenDevice(int dev)
{
    Module* m = module(dev);
    if (!m)
        return 1;
    m->open = true;
    return 0;
}

void LiveSendrix::CloseDevice(int dev)
{
    if (Module* m = module(dev)) {
        m->open = false;
        m->source->Stop();
    }
}

// Always leaves a terminated string, copying at most length - 1 bytes. An unknown index gives an
// empty serial, and chipId is still set from dev, e.g. 0x5D000002 for device 2.
void LiveSendrix::GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId)
{
    if (!serial || length == 0)
        return;
    Module* m = module(dev);
    const QByteArray s = m ? m->config.serial : QByteArray();
    const std::size_t n = std::min<std::size_t>(length - 1, static_cast<std::size_t>(s.size()));
    std::memcpy(serial, s.constData(), n);
    serial[n] = '\0';
    chipId = static_cast<std::uint32_t>(0x5D000000u + static_cast<std::uint32_t>(dev));
}

void LiveSendrix::GetFWBasis(int dev, std::uint8_t* text, std::size_t length)
{
    CopyText(module(dev) ? QByteArray("SDX 1.20") : QByteArray(), text, length);
}

void LiveSendrix::StopMeasurement(int dev)
{
    if (Module* m = module(dev))
        m->source->Stop();
}

void LiveSendrix::GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
                              std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
                              DeviceTextTable& table3)
{
    Module* m = module(dev);
    if (!m || !m->open)
        return;
    // A sleeping module reports no channels.
    channelCount = m->asleep ? 0 : static_cast<std::uint8_t>(m->config.channels);
    countB = 0;
    battery = static_cast<std::uint8_t>(m->config.battery);
    rssi = 0xC4;  // -60 dB
    // Only the first entry of each table is filled; the rest stay zero. Table 1 holds "RF" plus
    // the serial's last six characters.
    table1 = {};
    table2 = {};
    table3 = {};
    table1[0] = MakeDeviceText("RF" + m->config.serial.right(6));
    table2[0] = MakeDeviceText("SDX 1.20");
}

void LiveSendrix::SetOptions(int dev, int channel, int b, int c)
{
    // Only recorded; options change neither rate nor channels here.
    if (Module* m = module(dev))
        m->options.push_back({channel, b, c});
}

// Callers pass a valid index. The position is the number of channels of earlier modules among the
// first four that are open, awake and of the same kind, each counting at least 1. With D (2
// channels) at 0, E (1 channel) at 1 and D at 2, all open, module 2 gets 3.
int LiveSendrix::PositionInKind(int dev) const
{
    const auto kindOf = [this](int i) {
        const QByteArray& sn = modules_[static_cast<std::size_t>(i)].config.serial;
        // 'D' and 'E' are both the cybernetics-test device: one kind.
        const char kind = sn.size() >= 4 ? sn[3] : '\0';
        return kind == 'E' ? 'D' : kind;
    };
    int position = 0;
    for (int i = 0; i < dev && i < 4; ++i) {
        const Module& other = modules_[static_cast<std::size_t>(i)];
        if (other.open && !other.asleep && kindOf(i) == kindOf(dev))
            position += std::max(1, other.config.channels);
    }
    return std::min(position, 3);
}

void LiveSendrix::StartMeasurement(int dev)
{
    Module* m = module(dev);
    if (m && m->open && !m->asleep) {
        // The base is fixed when the measurement starts; opening, closing or sleeping other
        // modules later does not change it.
        m->source->SetChannelBase(PositionInKind(dev));
        m->source->Start(TickCount());
    }
}

void LiveSendrix::GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
{
    Module* m = module(dev);
    // Fill returns 0 until StartMeasurement has run on an awake module.
    count = m && m->open ? m->source->Fill(buffer, length, TickCount()) : 0;
}

void LiveSendrix::SlaveGotoSleep(int dev, int)
{
    if (Module* m = module(dev)) {
        // No method here clears asleep, so the module refuses every later StartMeasurement and
        // reports no channels.
        m->asleep = true;
        m->source->Stop();
    }
}

}  // namespace t6
