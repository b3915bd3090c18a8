/*
 * Drives the tool's sequences from controller events and two timers. Device events take or release
 * the radio device, and replies update the protocol state and advance a running scan or join. The
 * pump timer checks their time-outs every few milliseconds. Only one phase runs at a time, and
 * buttons() masks the nominal enabling during it. Every command goes through send, which refuses
 * without a present, checked-out device.
 */
#include "rftool/radio_session.h"

#include <algorithm>

#include "platform/common/messages.h"
#include "platform/common/tick_count.h"
#include "platform/common/timers.h"

namespace t6::rftool {
namespace {
// Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
std::uint32_t Elapsed(std::uint32_t since) { return t6::TickCount() - since; }
}  // namespace

RadioSession::RadioSession(hid::HidController& hid, int scanParameter, QObject* parent)
    : QObject(parent), hid_(hid), scanParameter_(scanParameter)
{
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(kStatusPollMs);
    connect(&Timer2, &QTimer::timeout, this, &RadioSession::Timer2Timer);
    pump_.setInterval(kPumpMs);
    connect(&pump_, &QTimer::timeout, this, &RadioSession::tick);
}

RadioSession::~RadioSession() { close(); }

void RadioSession::start(bool timers)
{
    timers_ = timers;
    connect(&hid_, &hid::HidController::deviceChange, this, &RadioSession::HidCtlDeviceChange);
    connect(&hid_, &hid::HidController::deviceData, this, &RadioSession::HidCtlDeviceData);
    connect(&hid_, &hid::HidController::removal, this, &RadioSession::HidCtlRemoval);
    if (timers_)
        hid_.start();
}

void RadioSession::close()
{
    // Disconnecting first keeps late controller events from reaching the session while it shuts
    // down.
    disconnect(&hid_, nullptr, this, nullptr);
    hid_.stop();
    Timer2.stop();
    pump_.stop();
}

bool RadioSession::devicePresent() const { return currentDevice_ && !state_.deviceRemoved; }

template <typename Build> bool RadioSession::send(Build build)
{
    // After a removal nothing goes out until a device has been taken again.
    if (!devicePresent() || !hid_.isCheckedOut(currentDevice_))
        return false;
    build(command_);
    // The device's output report length caps the bytes written: a shorter report gets only the
    // first bytes, and a length of 0 or less sends nothing.
    const int length = std::min(currentDevice_->outputReportLength(), kReportLength);
    if (length <= 0)
        return false;
    currentDevice_->write(command_.bytes().data(), std::size_t(length));  // a failed write is ignored
    return true;
}

void RadioSession::setStatusPoll(bool on) { t6::SetTimerEnabled(Timer2, on); }

void RadioSession::setMessage(const QString& text) { message_ = text; }

void RadioSession::updatePump()
{
    // The pump runs only with timers and while a sequence is active; without timers tick has to be
    // called from outside.
    if (timers_ && phase_ != Phase::Idle)
        t6::SetTimerEnabled(pump_, true);
    else
        pump_.stop();
}

RadioSession::Buttons RadioSession::buttons() const
{
    Buttons b = nominal_;
    // A running sequence owns the device: status replies and device changes
    // may change the enabling underneath, but it only shows once it ends.
    if (phase_ == Phase::Scanning) {
        // Stop keeps its nominal state during a scan so the scan can be ended; during a join Stop
        // is greyed as well, and the join runs to its end.
        b.scan = b.join = b.calibration = false;
    } else if (phase_ == Phase::Joining) {
        b.scan = b.join = b.calibration = b.stop = false;
    }
    return b;
}

// Closing is refused while Stop is enabled, which is the case during a scan, and during a join.
bool RadioSession::closeAllowed() const { return !buttons().stop && phase_ != Phase::Joining; }

// ---- device events --------------------------------------------------------

void RadioSession::HidCtlDeviceChange()
{
    hid_.enumerate([this](const hid::EnumeratedDevice& d) { return HidCtlEnumerate(d); });
}

bool RadioSession::HidCtlEnumerate(const hid::EnumeratedDevice& device)
{
    // Devices with another product string, or ones already checked out (the current one included),
    // are skipped.
    if (!IsRadioProductString(device.info.product) || device.checkedOut)
        return true;
    hid::HidDevice* taken = hid_.checkOut(device.index);
    if (!taken) {
        setMessage(QString::fromUtf8(kNoAccessMessage));
        emit stateChanged();
        return true;
    }
    currentDevice_ = taken;
    nominal_.scan = true;
    nominal_.join = true;
    state_.deviceRemoved = false;
    // A running sequence switches the poll on itself when it ends.
    if (phase_ == Phase::Idle)
        setStatusPoll(true);
    emit stateChanged();
    return true;
}

void RadioSession::HidCtlRemoval(hid::HidDevice* device)
{
    if (!hid_.isCheckedOut(device))
        return;
    hid_.checkIn(device);
    if (device == currentDevice_)
        currentDevice_ = nullptr;
    // From here on it runs for any checked-out device, not only the current one; deviceRemoved
    // makes devicePresent false either way.
    setStatusPoll(false);
    nominal_.scan = false;
    nominal_.join = false;
    scanDone_ = false;
    // The stop tag makes a running scan end when its current channel completes.
    stopTag_ = 1;
    state_.linkStatus = 0;
    state_.deviceRemoved = true;
    handCursor_ = false;
    emit stateChanged();
    // The wait for the current channel ends with the removal.
    if (phase_ == Phase::Scanning && waitingForChannel_) {
        waitingForChannel_ = false;
        if (completeChannel(scanChannel_))
            runScanFrom(scanChannel_ + 1);
    }
}

void RadioSession::HidCtlDeviceData(hid::HidDevice*, const QByteArray& data)
{
    switch (ApplyReply(state_, data)) {
    case ReplyEffect::ChannelTested:
        // ApplyReply counts the reply's own channel byte, while the scan advances from
        // scanChannel_; a reply with no channel awaited is counted but moves nothing.
        if (phase_ == Phase::Scanning && waitingForChannel_) {
            waitingForChannel_ = false;
            if (completeChannel(scanChannel_))
                runScanFrom(scanChannel_ + 1);
        }
        break;
    case ReplyEffect::ModuleFound:
        // tick also checks moduleFound during Find, so either path leads to the pause.
        if (phase_ == Phase::Joining && joinStep_ == JoinStep::Find) {
            joinStep_ = JoinStep::PauseBeforeJoin;
            stepStart_ = t6::TickCount();
        }
        break;
    case ReplyEffect::LinkStatusChanged:
        // Calibration is allowed only while linked, and join is disabled while the status is
        // exactly 1.
        nominal_.calibration = state_.linkStatus > 0;
        nominal_.join = state_.linkStatus != 1;
        emit redrawChannelMap();
        break;
    case ReplyEffect::CalibrationDone:
        setMessage(QStringLiteral("Kalibrierung erfolgreich."));
        messageTick_ = t6::TickCount();
        break;
    case ReplyEffect::ChannelChanged:
        emit redrawChannelMap();
        setMessage(QStringLiteral("Kanalwechsel erfolgreich."));
        messageTick_ = t6::TickCount();
        break;
    case ReplyEffect::None:
        break;
    }
    emit stateChanged();
}

// ---- scan -----------------------------------------------------------------

void RadioSession::Button11111Click()
{
    if (phase_ != Phase::Idle || !buttons().scan)
        return;
    // The nominal enabling is changed, not only masked, so Stop becomes available; endScan
    // rebuilds the rest.
    nominal_.scan = nominal_.join = nominal_.calibration = false;
    nominal_.stop = true;
    stopTag_ = 0;
    setStatusPoll(false);
    phase_ = Phase::Scanning;
    handCursor_ = false;
    emit clearChannelMap();
    // scanDone_ is set at the start, so each group's cell takes its colour as soon as its first
    // channel has answered, not only after the whole scan.
    scanDone_ = true;
    emit stateChanged();
    updatePump();
    runScanFrom(0);
}

// Stop only sets a flag; the scan ends after the channel in progress completes.
void RadioSession::Name1112Click() { stopTag_ = 1; }

void RadioSession::runScanFrom(int channel)
{
    // Loops only while the device is gone: each channel then completes at once, so the rest of the
    // scan runs through in this call until completeChannel ends it.
    for (int c = channel;; ++c) {
        scanChannel_ = c;
        if (!state_.deviceRemoved) {
            send([&](CommandReport& r) { r.channelTest(c, scanParameter_); });
            state_.replyReceived = false;
            waitingForChannel_ = true;
            stepStart_ = t6::TickCount();
            return;
        }
        // Without a device the wait ends at once.
        if (!completeChannel(c))
            return;
    }
}

bool RadioSession::completeChannel(int channel)
{
    // For example, channel 12 sets the progress to 121 and channel 254 to 2541.
    progress_ = channel * 10 + 1;
    // Channels 4, 9, ..., 254 each close a group of five, so the map is drawn once per group.
    if ((channel + 1) % 5 == 0)
        emit drawChannelMap();
    emit stateChanged();
    if (stopTag_ == 1 || channel >= kScannedChannels - 1) {
        endScan();
        return false;
    }
    return true;
}

void RadioSession::endScan()
{
    waitingForChannel_ = false;
    stopTag_ = 0;
    progress_ = 0;
    phase_ = Phase::Idle;
    // After a removal the poll stays off until a device is taken again.
    if (devicePresent())
        setStatusPoll(true);
    nominal_.calibration = state_.linkStatus > 0;
    nominal_.scan = nominal_.join = !state_.deviceRemoved;
    nominal_.stop = false;
    updatePump();
    emit stateChanged();
}

// ---- join -----------------------------------------------------------------

void RadioSession::rkGlassButton1Click()
{
    if (phase_ != Phase::Idle || !buttons().join)
        return;
    setStatusPoll(false);
    phase_ = Phase::Joining;
    // The join runs as steps in tick: settle, send Find, wait for the module, pause, send Join,
    // pause, then send a status request.
    joinStep_ = JoinStep::Settle;
    stepStart_ = t6::TickCount();
    handCursor_ = false;
    updatePump();
    emit stateChanged();
}

void RadioSession::finishJoin(bool success)
{
    phase_ = Phase::Idle;
    joinStep_ = JoinStep::None;
    if (devicePresent())
        setStatusPoll(true);
    updatePump();
    emit stateChanged();
    if (success)
        t6::ShowInfo(QStringLiteral("Join erfolgreich"));
    else
        t6::ShowError(QStringLiteral("Join fehlgeschlagen"));
}

// ---- time-driven steps ----------------------------------------------------

void RadioSession::tick()
{
    if (phase_ == Phase::Scanning) {
        if (waitingForChannel_ && Elapsed(stepStart_) >= std::uint32_t(kChannelReplyTimeoutMs)) {
            // No reply: the channel stays untested and the scan goes on.
            waitingForChannel_ = false;
            if (completeChannel(scanChannel_))
                runScanFrom(scanChannel_ + 1);
        }
        return;
    }
    if (phase_ != Phase::Joining)
        return;
    switch (joinStep_) {
    case JoinStep::Settle:
        if (Elapsed(stepStart_) >= std::uint32_t(kJoinSettleMs)) {
            // The flag is cleared before sending, so a module found in an earlier join cannot
            // satisfy this one.
            state_.moduleFound = false;
            send([](CommandReport& r) { r.findModule(); });
            joinStep_ = JoinStep::Find;
            stepStart_ = t6::TickCount();
        }
        break;
    case JoinStep::Find:
        if (state_.moduleFound) {
            joinStep_ = JoinStep::PauseBeforeJoin;
            stepStart_ = t6::TickCount();
        } else if (Elapsed(stepStart_) >= std::uint32_t(kJoinFindMs)) {
            finishJoin(false);
        }
        break;
    case JoinStep::PauseBeforeJoin:
        if (Elapsed(stepStart_) >= std::uint32_t(kJoinPauseMs)) {
            // A device removed since the module answered cannot be joined.
            if (!send([this](CommandReport& r) { r.joinModule(state_.moduleSerial); })) {
                finishJoin(false);
                return;
            }
            joinStep_ = JoinStep::PauseBeforeStatus;
            stepStart_ = t6::TickCount();
        }
        break;
    case JoinStep::PauseBeforeStatus:
        if (Elapsed(stepStart_) >= std::uint32_t(kJoinPauseMs)) {
            // Success is declared once the status request has been sent; its reply is not awaited.
            send([](CommandReport& r) { r.statusRequest(); });
            finishJoin(true);
        }
        break;
    case JoinStep::None:
        break;
    }
}

// ---- poll, calibration, map -------------------------------------------------

void RadioSession::Timer2Timer()
{
    send([](CommandReport& r) { r.statusRequest(); });
}

void RadioSession::GlassButton3Click()
{
    if (phase_ != Phase::Idle || !buttons().calibration)
        return;
    send([](CommandReport& r) { r.calibration(); });
}

void RadioSession::mouseMove(int x)
{
    // A success message stays for 5 s.
    if (messageTick_ != 0 && Elapsed(messageTick_) <= std::uint32_t(kMessageHoldMs))
        return;
    messageTick_ = 0;
    // Positions at 0 or at 765 and beyond are left out; for example, x = 100 gives group 6,
    // channels 30..34.
    if (x <= 0 || x >= kMapWidth)
        return;
    const int group = x / kCellPitch;
    const int busy = BusyChannelsInGroup(state_, group);
    setMessage(QString::asprintf("Kanal:%2.2d", group));
    // mouseDown requires this hand cursor. It needs a tested group with fewer than three busy
    // channels, a linked device, and an idle session with Stop off.
    handCursor_ = GroupTested(state_, group) && state_.linkStatus > 0 && !buttons().stop &&
                  phase_ == Phase::Idle && busy < 3;
    emit stateChanged();
}

void RadioSession::mouseDown(int x)
{
    if (!handCursor_ || phase_ != Phase::Idle || x < 0 || x >= kMapWidth)
        return;
    // The middle channel of the group is requested; for example, x = 100 gives group 6 and channel
    // 32.
    const int channel = (x / kCellPitch) * 5 + 2;
    state_.requestedChannel = channel;
    send([channel](CommandReport& r) { r.changeChannel(channel); });
}

}  // namespace t6::rftool
