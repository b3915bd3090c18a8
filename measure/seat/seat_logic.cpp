/*
 * Shared, widget-free logic for the seat and trainer measurement windows. Six constant member
 * descriptions are built once and looked up by window type. Switches map a type to the duration
 * and zoom fields of its settings record. The file also holds the duration check and the pixel and
 * autostart math. SeatSensorPanel runs one supervision tick: it writes Active flags, the selection
 * mask, battery icon states and the low-battery count into the shared AcquisitionState, and uses a
 * per-window LowBatteryGuard to report each switch-off once. The rest reads the axis config,
 * builds the saved row, and checks and loads a comparison into slot 1 of the stream tables.
 */
#include "measure/seat/seat_logic.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/records/type_codes.h"
#include "platform/common/rounding.h"
#include "platform/registry/registry_store.h"

namespace t6 {
namespace {

// Defaults for the seat-system windows of kind 'A': volts are the battery byte / 40, the icon
// turns low below 165, a critical battery switches the module off, and the coordination countdown
// is on. Callers change only what differs afterwards.
SeatWindowMember MakeSeat(std::int32_t type, const char* cls, const char* caption, const char* axis, int id)
{
    SeatWindowMember m;
    m.Type = type;
    m.Kind = 'A';
    m.ClassName = cls;
    m.Caption = caption;
    m.AxisValue = axis;
    m.DebounceId = id;
    m.BatteryDivisor = 40;
    m.LowIconBelow = 165;
    m.LowBatterySwitchOff = true;
    m.Countdown = true;
    return m;
}

const SeatWindowMember kSeatXY
    = MakeSeat(150, "TStuhlXYForm", QT_TRANSLATE_NOOP("SeatWindow", "Sitzsystem XY"), "SitzXYAxisConfig", 6);
// Same defaults as the XY window, but template picture 32 is drawn in the lateral band instead of
// the square.
const SeatWindowMember kLateral = [] {
    SeatWindowMember m = MakeSeat(
        152, "TStuhlSeitlichForm", QT_TRANSLATE_NOOP("SeatWindow", "Sitzsystem seitlich"), "SitzSeitlichAxisConfig", 8);
    m.TemplatePicture = 32;
    m.Template = TemplateArea::LateralBand;
    return m;
}();
const SeatWindowMember kCircles = [] {
    SeatWindowMember m = MakeSeat(
        153, "TStuhlKreiseForm", QT_TRANSLATE_NOOP("SeatWindow", "Sitzsystem Kreise"), "SitzKreiseAxisConfig", 9);
    m.TemplatePicture = 31;
    return m;
}();
// Not built from MakeSeat: kind 'B' modules, divisor 80 and icon threshold 85. Switch-off and
// countdown keep their false defaults, and options are sent to modules when they become active.
const SeatWindowMember kDovranaXY = [] {
    SeatWindowMember m;
    m.Type = 120;
    m.Kind = 'B';
    m.ClassName = "TDovraXYForm";
    m.Caption = QT_TRANSLATE_NOOP("SeatWindow", "Dovrana/Velomir XY");
    m.AxisValue = "DovranaXYAxisConfig";
    m.DebounceId = 10;
    m.BatteryDivisor = 80;
    m.LowIconBelow = 85;
    m.SendsOptions = true;
    m.PlatformScale = true;
    m.LineFromOwnPoint = true;
    m.ScaleLabel = true;
    m.ReadsRateByte = true;
    m.SensorLocation = "STAVOLIN";
    return m;
}();

// Time-course variant: the countdown is off, and the low-battery count is reset when the window is
// shown.
const SeatWindowMember kSeatXtYt = [] {
    SeatWindowMember m
        = MakeSeat(151, "TStuhlXtYtForm", QT_TRANSLATE_NOOP("SeatWindow", "Sitzsystem XtYt"), "SitzXtYtAxisConfig", 7);
    m.Countdown = false;
    m.TimeCourse = true;
    m.ResetLowBatteryAtShow = true;
    m.ReadsRateByte = true;
    return m;
}();
// Starts as a copy of kDovranaXY, which is defined earlier in this file and so is initialised
// first.
const SeatWindowMember kDovranaXtYt = [] {
    SeatWindowMember m = kDovranaXY;
    m.Type = 121;
    m.ClassName = "TDovraXtYtForm";
    m.Caption = QT_TRANSLATE_NOOP("SeatWindow", "Dovrana/Velomir XtYt");
    m.AxisValue = "DovranaXtYtAxisConfig";
    m.DebounceId = 11;
    m.TimeCourse = true;
    return m;
}();

// Uses the same "SeatWindow" context as the QT_TRANSLATE_NOOP markers above, so the marked
// captions and texts are found.
QString Tr(const char* text)
{
    return QCoreApplication::translate("SeatWindow", text);
}

} // namespace

const SeatWindowMember& SeatXYMember()
{
    return kSeatXY;
}
const SeatWindowMember& SeatLateralMember()
{
    return kLateral;
}
const SeatWindowMember& SeatCirclesMember()
{
    return kCircles;
}
const SeatWindowMember& DovranaXYMember()
{
    return kDovranaXY;
}

const SeatWindowMember& SeatXtYtMember()
{
    return kSeatXtYt;
}
const SeatWindowMember& DovranaXtYtMember()
{
    return kDovranaXtYt;
}

// Linear search over the six members. Types 122 and 154 have settings records but no member here,
// so they give nullptr.
const SeatWindowMember* FindSeatMember(std::int32_t type)
{
    for (const SeatWindowMember* m : { &kSeatXY, &kLateral, &kCircles, &kDovranaXY, &kSeatXtYt, &kDovranaXtYt })
        if (m->Type == type)
            return m;
    return nullptr;
}

// Returns a reference so callers can read and store the duration in place. Any type not listed,
// 150 included, uses SitzXYSettings; for example, 152 gives SitzSeitlichSettings.messdauer.
std::int32_t& SeatDuration(TSettings& s, std::int32_t type)
{
    switch (type) {
    case 120:
        return s.DovranaXYSettings.messdauer;
    case 121:
        return s.DovranaXtYtSettings.messdauer;
    case 151:
        return s.SitzXtYtSettings.messdauer;
    case 152:
        return s.SitzSeitlichSettings.messdauer;
    case 153:
        return s.SitzKreiseSettings.messdauer;
    case 154:
        return s.SitzTachometerSettings.messdauer;
    case 122:
        return s.Dovrana2fachSettings.messdauer;
    default:
        return s.SitzXYSettings.messdauer;
    }
}

// There is no case for 154, so that type falls to SitzXYSettings.zoom like every unlisted type.
// Type 122 uses the record's zoom1.
std::int32_t& SeatZoom(TSettings& s, std::int32_t type)
{
    switch (type) {
    case 120:
        return s.DovranaXYSettings.zoom;
    case 121:
        return s.DovranaXtYtSettings.zoom;
    case 151:
        return s.SitzXtYtSettings.zoom;
    case 152:
        return s.SitzSeitlichSettings.zoom;
    case 153:
        return s.SitzKreiseSettings.zoom;
    case 122:
        return s.Dovrana2fachSettings.zoom1;
    default:
        return s.SitzXYSettings.zoom;
    }
}

// toInt fails on empty or non-numeric text; 0 and negative values are refused as well. For
// example, "12" gives 12 and "-3" gives nullopt.
std::optional<std::int32_t> ParseDuration(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v <= 0)
        return std::nullopt;
    return v;
}

// Only the ASCII digits pass, besides codes 8 and 127.
bool DurationKeyPasses(QChar c)
{
    const ushort u = c.unicode();
    return u == 8 || u == 127 || (u >= '0' && u <= '9');
}

// The zoom goes through ClampZoom before it indexes the table picked by PlatformScale.
double SeatScaleValue(const SeatWindowMember& member, int zoom)
{
    const auto& table = member.PlatformScale ? ZoomScalePlatform : ZoomScaleSeat;
    return table[static_cast<std::size_t>(ClampZoom(zoom))];
}

// For example, a scale value of 3 gives S = 3 / 3 × 4 = 4.
double SeatScaleDivisor(const SeatWindowMember& member, int zoom)
{
    return SeatScaleValue(member, zoom) / 3 * 4;
}

// A divisor that is zero, negative or NaN (!(NaN > 0) is true) gives (0, 0) instead of a division.
// Example: raw 8192, last 400 and S 2 give 0.5 × 200 / 2 = 50.
QPoint SeatOffsets(int x, int y, int lastX, int lastY, double divisor)
{
    if (!(divisor > 0))
        return {};
    // The value is clamped to the int16 range before round-half-even, so extreme raw values never
    // overflow the int cast.
    const auto offset = [divisor](int raw, int last) {
        const double v = raw / 16384.0 * (last / 2.0) / divisor;
        const double lo = std::numeric_limits<std::int16_t>::min();
        const double hi = std::numeric_limits<std::int16_t>::max();
        return static_cast<int>(RoundEven64(std::clamp(v, lo, hi)));
    };
    return { offset(x, lastX), offset(y, lastY) };
}

// Limit = half side × pct / 100 × 3 / 4. For example, lastX 400 and pct 50 give 200 × 50 / 100 / 4
// × 3 = 75, so |x| > 75 leaves the circle.
bool LeavesAutostartCircle(QPoint o, int lastX, int lastY, int pct)
{
    const double limitX = lastX / 2.0 * pct / 100 / 4 * 3;
    const double limitY = lastY / 2.0 * pct / 100 / 4 * 3;
    return std::abs(o.x()) > limitX || std::abs(o.y()) > limitY;
}

// For example, mask 12 (bits 2 and 3) gives 2. The loop always ends because the mask is nonzero
// and at most 15 here.
int LowestChannel(std::uint8_t mask)
{
    if (mask == 0 || mask > 15)
        return 0;
    int c = 0;
    while (!((mask >> c) & 1))
        ++c;
    return c;
}

// Counts shifts until the value is at most 1, which is the index of the highest set bit: 8 gives
// 3, and a mixed mask such as 6 gives 2, unlike LowestChannel.
int SelectedSensor(std::uint8_t activeChannels)
{
    int k = 0;
    while (activeChannels > 1) {
        activeChannels >>= 1;
        ++k;
    }
    return k;
}

// --- Sensor panel ----------------------------------------------------------------

std::vector<int> ModulesOfKind(const AcquisitionState& st, char kind)
{
    // Only module numbers below both RadioDeviceCount and 4 are scanned. The result holds module
    // numbers, and their position in the vector is the sensor place.
    std::vector<int> out;
    const int modules = std::min<int>(st.RadioDeviceCount, 4);
    for (int m = 0; m < modules; ++m) {
        const TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(m)];
        if (d.Online && d.Typ == kind)
            out.push_back(m);
    }
    return out;
}

QString ModuleHint(const TSendrixDEV& d, int divisor, const QLocale& locale)
{
    const QString volts = locale.toString(d.Battery / static_cast<double>(divisor), 'f', 1);
    return QStringLiteral("Batterie: %1 V\n\r%2\n\rRFKanal: %3").arg(volts, d.SN_FUNK).arg(d.RSSI);
}

SensorPanelStep SeatSensorPanel(AcquisitionState& st, const SeatWindowMember& member, LowBatteryGuard& guard,
    bool durationValid, const QLocale& locale)
{
    SensorPanelStep out;
    const int modules = std::min<int>(st.RadioDeviceCount, 4);
    // Active modules.
    for (int m = 0; m < 4; ++m) {
        TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(m)];
        const bool ofKind = m < modules && d.Online && d.Typ == member.Kind;
        if (!ofKind)
            guard.SwitchedOff[static_cast<std::size_t>(m)] = false; // offline: a later low battery is new
        // Without SendsOptions, Active simply follows ofKind. With it, a module turning active is
        // listed in OptionModules once, because on the next tick it is already Active.
        if (!member.SendsOptions) {
            d.Active = ofKind;
        } else if (!ofKind) {
            d.Active = false;
        } else if (!d.Active) {
            out.OptionModules.push_back(m);
            d.Active = true;
        }
    }
    // Start and Autostart.
    const std::vector<int> kind = ModulesOfKind(st, member.Kind);
    const int n = static_cast<int>(kind.size());
    out.StartEnabled = n > 0 && durationValid;
    // Selection clamp.
    if (n == 0)
        st.ActiveChannels = 0;
    else if (st.ActiveChannels == 0)
        st.ActiveChannels = 1;
    else if (st.ActiveChannels >= (1u << n))
        st.ActiveChannels = static_cast<std::uint8_t>(1u << (n - 1));
    // Icon, hint and battery state of each sensor place.
    for (int s = 0; s < 4; ++s) {
        SeatSlotView& v = out.Views[static_cast<std::size_t>(s)];
        std::int32_t& icon = st.BatteryIconState[static_cast<std::size_t>(s)];
        // Places beyond the sensors found show the no-sensor icon, are disabled and get icon state
        // 0.
        if (s >= n) {
            v.Icon = kSeatIconNoSensor;
            v.Enabled = false;
            icon = 0;
            continue;
        }
        const int m = kind[static_cast<std::size_t>(s)];
        const TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(m)];
        v.Enabled = true;
        v.Hint = ModuleHint(d, member.BatteryDivisor, locale);
        const bool low = d.Battery < member.LowIconBelow;
        v.Icon = low ? kSeatIconBatteryLow : kSeatIconBatteryGood;
        icon = low ? 3 : 2;
        v.IconState = icon;
        // Only switch-off members with a byte below the fixed 165 go on. Bytes 160 to 164 reset
        // the shared tick count. Below 160 the count rises, and once it passes 3, for example on
        // the fourth tick in a row, the module is put to sleep and reported, unless its guard
        // entry is already set.
        if (!member.LowBatterySwitchOff || d.Battery >= 165)
            continue;
        if (d.Battery >= 160) {
            st.LowBatteryTicks = 0;
            continue;
        }
        ++st.LowBatteryTicks;
        bool& off = guard.SwitchedOff[static_cast<std::size_t>(m)];
        if (st.LowBatteryTicks > 3 && !off) {
            off = true;
            out.SleepModules.push_back(m);
            out.ShowCriticalBattery = true;
        }
    }
    // Selection marks.
    for (int s = 0; s < 4; ++s)
        out.Views[static_cast<std::size_t>(s)].Selected = (st.ActiveChannels >> s) & 1;
    return out;
}

void SelectSeatSensor(AcquisitionState& st, const SeatWindowMember& member, std::uint8_t tag)
{
    // Only single-bit tags are accepted; anything else leaves the selection unchanged.
    if (tag != 1 && tag != 2 && tag != 4 && tag != 8)
        return;
    st.ActiveChannels = tag;
    const std::vector<int> kind = ModulesOfKind(st, member.Kind);
    const int selected = SelectedSensor(tag);
    // Only the module at the selected place among those of this kind becomes Active. For example,
    // tag 4 activates the third such module; with fewer than three, none of the kind stays active.
    for (int i = 0; i < static_cast<int>(kind.size()); ++i)
        st.RadioDevices[static_cast<std::size_t>(kind[static_cast<std::size_t>(i)])].Active = i == selected;
}

// --- Axis value ----------------------------------------------------------------

AxisConfig ReadSeatAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& previous)
{
    const auto bytes = RegistryIni(store, QString::fromLatin1(ProgramKey)).ReadBinary(QString(), valueName);
    // A missing or empty value ignores `previous` entirely and gives every entry {0, 1, 2, 0, 0,
    // 0, 0}.
    if (!bytes || bytes->isEmpty()) {
        AxisConfig defaults {};
        for (AxisEntry& e : defaults)
            e = AxisEntry { 0, 1, 2, 0, 0, 0, 0 };
        return defaults;
    }
    AxisConfig config = previous;
    OverlayAxisConfig(*bytes, config);
    return config;
}

// --- Row ---------------------------------------------------------------------------

MeasurementRow SeatMeasurementRow(
    std::int32_t patient, std::int32_t type, const QByteArray& blocks, const QByteArray& header, const QDateTime& now)
{
    // Only these five fields are set; each blob wraps a single entry.
    MeasurementRow row;
    row.Datum = now;
    row.Patient = patient;
    row.Typ = type;
    row.Daten = EncodeDatenBlob({ blocks });
    row.Header = EncodeHeaderBlob({ header });
    return row;
}

// --- Comparison ------------------------------------------------------------------

std::optional<Comparison> ReadComparison(std::int32_t typ, QByteArrayView daten, QByteArrayView header, QString* error)
{
    // Reads the stored row, then applies the same check as for a row already read.
    return ComparisonFromStored(ReadStoredMeasurement(typ, daten, header), error);
}

std::optional<Comparison> ComparisonFromStored(const StoredMeasurementResult& r, QString* error)
{
    // Writes the reason only when a pointer was given; callers always get nullopt back.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!r.ok())
        return fail(r.Error);
    if (r.Measurement->Trials.empty())
        return fail(Tr("Die Messung enthält keinen Messdurchgang."));
    // Only the first trial is used; any further trials are ignored.
    const StoredTrial& t = r.Measurement->Trials.front();
    Comparison c;
    c.Blocks = t.Blocks;
    c.HeaderBytes = t.HeaderBytes;
    c.Header = t.Header;
    // The rate byte counts as present only when the header bytes reach kTrialHeaderSize.
    c.HasRateByte = t.HeaderBytes.size() >= kTrialHeaderSize;
    // A rate index without a rate would put the comparison on a time base
    // it was never recorded at.
    if (c.Header && c.HasRateByte && c.Header->RateIndex >= SampleRateTable.size())
        return fail(Tr("Die Messung hat eine unbekannte Abtastrate."));
    return c;
}

void ApplyComparison(AcquisitionState& st, const SeatWindowMember& member, const Comparison& c)
{
    // The counters and slot 1 of both tables are replaced before the header check, so a headerless
    // comparison still replaces the comparison data.
    st.QuadrantCounters.fill(0);
    st.DataStreams[1].clear();
    st.DataStreams[1].append(c.Blocks);
    st.HeaderStreams[1].clear();
    st.HeaderStreams[1].append(c.HeaderBytes);
    if (!c.Header)
        return; // without a header the comparison keeps the previous mask, axes and zoom
    st.AcquireChannelMask[1] = c.Header->SensorMask;
    st.SensorMap[1] = c.Header->Axes;
    st.LoadedRangeIndex[0] = c.Header->Zoom;
    if (member.ReadsRateByte)
        st.SampleRateHz[1] = c.HasRateByte ? c.Header->SampleRateHz() : 50;
}

} // namespace t6
