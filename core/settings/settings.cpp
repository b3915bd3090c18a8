/*
 * Loads and stores the program's settings in the registry store through RegistryIni views: section
 * "Settings", the binary records, the "DBFilter" criteria, axis values, and the per-window
 * sections under a separate key. Per-window values go through VisitWindowSections with a
 * SectionReader or a SectionWriter, so one list of sections, names and defaults serves both
 * directions. Readers replace missing or out-of-range values with defaults or limits; writers
 * store the fields as held and leave limits to the next read. Write functions only queue values in
 * the store; the Save functions add RegistryStore::Flush() and return its result.
 */
#include "settings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/common/numbers.h"

namespace t6 {
namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kDBFilter = QStringLiteral("DBFilter");

// Limits of the per-window integers.
enum class Rule {
    None,
    AtLeast1,  // "duration", "resttime": no upper limit
    Zoom,      // "range", "range1".."range4": 1..10
    Versuche,  // trials of a series: 2..20 (indexes the 20 trial slotLimit)
    Messtyp,   // mode index 0..2; another value reads as the default
    Riegel,    // latch index 0..2 or -1; another value reads as -1 (none chosen)
};

// Reads fall back on def only for Messtyp; Riegel always falls back to -1 and the other rules
// clamp instead of replacing. Example: a stored "duration" of 0 becomes 1, a "Typ" of 5 becomes
// its default 0, and a "Riegel" of 7 becomes -1.
std::int32_t ApplyRule(Rule rule, std::int32_t v, std::int32_t def)
{
    switch (rule) {
    case Rule::None: return v;
    case Rule::AtLeast1: return std::max(v, 1);
    case Rule::Zoom: return ClampZoom(v);
    case Rule::Versuche: return std::clamp(v, 2, kMaxTrials);
    case Rule::Messtyp: return v >= 0 && v <= 2 ? v : def;
    case Rule::Riegel: return v >= -1 && v <= 2 ? v : -1;
    }
    // Reached only if rule holds a value outside the enumerators; the value then passes unchanged.
    return v;
}

// Walks the per-window sections in their order; reading and writing use the
// same walk, so both always agree on sections, names and defaults.
class SectionVisitor {
public:
    virtual ~SectionVisitor() = default;
    // Fields are taken by non-const reference so the reader can fill them; def and rule matter
    // only when reading.
    virtual void Int(const QString& section, const QString& name, std::int32_t& field, std::int32_t def, Rule rule) = 0;
    virtual void Bool(const QString& section, const QString& name, bool& field, bool def) = 0;
    virtual void Text(const QString& section, const QString& name, QString& field) = 0;
    virtual void Real(const QString& section, const QString& name, double& field, double def) = 0;
};

// Shared walk for windows that store only "duration" and "range", both defaulting to 10 and 4.
void DurationZoom(SectionVisitor& v, const QString& s, TDurationZoomSettings& r)
{
    v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
    v.Int(s, "range", r.zoom, 4, Rule::Zoom);
}

void DurationZoomDevice(SectionVisitor& v, const QString& s, TDovranaXYSettings& r)
{
    v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
    v.Int(s, "range", r.zoom, 4, Rule::Zoom);
    v.Text(s, "Geraet", r.Geraet);
}

void FourPlots(SectionVisitor& v, const QString& s, TFourPlotSettings& r)
{
    v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
    v.Int(s, "range1", r.zoom1, 4, Rule::Zoom);
    v.Int(s, "range2", r.zoom2, 4, Rule::Zoom);
    v.Int(s, "range3", r.zoom3, 4, Rule::Zoom);
    v.Int(s, "range4", r.zoom4, 4, Rule::Zoom);
}

// Each Int, Bool, Text or Real call names a section, a value name and the field bound to it. A new
// value added here is read and written at once, with no second list to keep in step. Section names
// ("Stavolin…") and field names ("Stavlin…") are spelled differently and must stay as they are.
void VisitWindowSections(TSettings& t, SectionVisitor& v)
{
    {
        const QString s = "StavolinXYSettings";
        auto& r = t.StavlinXYSettings;
        v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
        v.Int(s, "range", r.zoom, 4, Rule::Zoom);
        v.Int(s, "resttime", r.pausenzeit, 10, Rule::AtLeast1);
        v.Text(s, "Geraet", r.Geraet);
        v.Int(s, "Riegel", r.Riegel, -1, Rule::Riegel);
        v.Int(s, "Typ", r.messtyp, 0, Rule::Messtyp);
        v.Int(s, "versuche", r.versuche, 2, Rule::Versuche);
    }
    DurationZoom(v, "StavolinXtYtSettings", t.StavlinXtYtSettings);
    {
        const QString s = "StavolinSSMSettings";
        auto& r = t.StavlinSSMSettings;
        // This window's "duration" defaults to 8, not 10 as in the other sections.
        v.Int(s, "duration", r.messdauer, 8, Rule::AtLeast1);
        v.Int(s, "range", r.zoom, 4, Rule::Zoom);
        v.Text(s, "Geraet", r.Geraet);
        v.Int(s, "Riegel", r.Riegel, -1, Rule::Riegel);
    }
    {
        // Only three values are stored for this window; its messdauer and zoom keep the zero they
        // start with in TSettings.
        const QString s = "StavolinSKTSettings";
        auto& r = t.StavlinSKTSettings;
        v.Bool(s, "Testbetrieb", r.Testbetrieb, false);
        v.Text(s, "Geraet", r.Geraet);
        v.Int(s, "Riegel", r.Riegel, -1, Rule::Riegel);
    }
    {
        const QString s = "Stavolin2fachSettings";
        auto& r = t.Stavlin2fachSettings;
        v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
        v.Int(s, "range1", r.zoom1, 4, Rule::Zoom);
        v.Int(s, "range2", r.zoom2, 4, Rule::Zoom);
    }
    FourPlots(v, "Stavolin4fachSettings", t.Stavlin4fachSettings);
    DurationZoomDevice(v, "DovranaXYSettings", t.DovranaXYSettings);
    DurationZoom(v, "DovranaXtYtSettings", t.DovranaXtYtSettings);
    DurationZoomDevice(v, "DovranaLinksRechtsSettings", t.DovranaLinksRechtsSettings);
    {
        const QString s = "Dovrana2fachSettings";
        auto& r = t.Dovrana2fachSettings;
        v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
        v.Int(s, "range1", r.zoom1, 4, Rule::Zoom);
        v.Int(s, "range2", r.zoom2, 4, Rule::Zoom);
        v.Text(s, "Geraet", r.Geraet);
    }
    FourPlots(v, "Dovrana4fachSettings", t.Dovrana4fachSettings);
    DurationZoom(v, "SitzXYSettings", t.SitzXYSettings);
    DurationZoom(v, "SitzXtYtSettings", t.SitzXtYtSettings);
    DurationZoom(v, "SitzSeitlichSettings", t.SitzSeitlichSettings);
    DurationZoom(v, "SitzKreiseSettings", t.SitzKreiseSettings);
    {
        const QString s = "SitzTachometerSettings";
        auto& r = t.SitzTachometerSettings;
        v.Int(s, "duration", r.messdauer, 10, Rule::AtLeast1);
        // Stored as text rather than integers; the defaults 4.4, 1.0 and 0.26 apply when the text
        // is missing or does not convert.
        v.Real(s, "distancecorrection", r.distancecorrection, 4.4);
        v.Real(s, "pulsedistancecorrection", r.pulsedistancecorrection, 1.0);
        v.Real(s, "controlpulsecorrection", r.controlpulsecorrection, 0.26);
    }
}

class SectionReader : public SectionVisitor {
public:
    // Works under WindowSettingsKey, not ProgramKey, so the per-window sections sit apart from
    // section "Settings".
    explicit SectionReader(RegistryStore& store) : ini_(store, WindowSettingsKey) {}
    void Int(const QString& s, const QString& n, std::int32_t& f, std::int32_t def, Rule rule) override
    {
        f = ApplyRule(rule, ini_.ReadInteger(s, n, def), def);
    }
    void Bool(const QString& s, const QString& n, bool& f, bool def) override { f = ini_.ReadBool(s, n, def); }
    void Text(const QString& s, const QString& n, QString& f) override { f = ini_.ReadString(s, n, QString()); }
    // The text defaults to the default number in the user's format; a text
    // that does not convert (say, after the decimal separator changed) gives
    // the default.
    void Real(const QString& s, const QString& n, double& f, double def) override
    {
        f = ParseReal(ini_.ReadString(s, n, FormatRealExact(def))).value_or(def);
    }

private:
    RegistryIni ini_;
};

class SectionWriter : public SectionVisitor {
public:
    explicit SectionWriter(RegistryStore& store) : ini_(store, WindowSettingsKey) {}
    void Int(const QString& s, const QString& n, std::int32_t& f, std::int32_t, Rule) override
    {
        // No rule is applied on writing: a field set out of range in memory is stored as it is and
        // clamped again on the next read.
        ini_.WriteInteger(s, n, f);
    }
    void Bool(const QString& s, const QString& n, bool& f, bool) override { ini_.WriteBool(s, n, f); }
    void Text(const QString& s, const QString& n, QString& f) override { ini_.WriteString(s, n, f); }
    void Real(const QString& s, const QString& n, double& f, double) override
    {
        // Uses FormatRealExact, the same formatter as the reader's default, so a written value
        // converts back under the same decimal separator.
        ini_.WriteString(s, n, FormatRealExact(f));
    }

private:
    RegistryIni ini_;
};

// Day numbers a filter date may hold: 01.01.1800 .. 31.12.9999.
const QDate kDelphiEpoch(1899, 12, 30);
// Day 0 is 30.12.1899 and 31.12.1899 is day 1; earlier dates are negative, so 01.01.1800 gives a
// negative lower limit.
std::int32_t DayNumber(const QDate& d) { return static_cast<std::int32_t>(kDelphiEpoch.daysTo(d)); }

// Both a missing value and one outside the supported dates read as today. A stored 0 is inside the
// range and reads as 30.12.1899, not as today.
double ReadFilterDate(const RegistryIni& ini, const QString& name, std::int32_t today)
{
    // Function-local statics, so the limits are computed on the first call only.
    static const std::int32_t lo = DayNumber(QDate(1800, 1, 1));
    static const std::int32_t hi = DayNumber(QDate(9999, 12, 31));
    const std::int32_t v = ini.ReadInteger(kDBFilter, name, today);
    return v >= lo && v <= hi ? v : today;
}

// Turns a day number that may carry a time fraction into a whole day number for storage. NaN or
// infinity gives 0. floor rounds toward minus infinity, so 45000.7 gives 45000 and -0.5 gives -1.
// The clamp keeps the conversion to int32 inside its range.
std::int32_t WholeDays(double date)
{
    if (!std::isfinite(date))
        return 0;
    const double d = std::floor(date);
    return static_cast<std::int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// A list index of the filter dialog (0..2); another value reads as 0 ("any").
std::int32_t ChoiceIndex(std::int32_t v) { return v >= 0 && v <= 2 ? v : 0; }

}  // namespace

// The stored value is held to 1..10 first, then multiplied by the rate divided by 50 (integer
// division), and the product is capped at kSmoothingHistoryLength. Example: smoothing 3 at a 200
// Hz rate gives 3 * 4 = 12.
std::int32_t ScaledSmoothingCount(std::int32_t smoothing, int samplerateIndex)
{
    const std::int32_t s = std::max(std::min(smoothing, 10), 1);
    const int rate = SampleRateTable[std::size_t(ClampSampleRateIndex(samplerateIndex))];
    return std::min(s * (rate / 50), kSmoothingHistoryLength);
}

TSettings ReadProgramSettings(RegistryStore& store, const QString& exportDirDefault)
{
    TSettings t;
    RegistryIni ini(store, ProgramKey);
    // Only read here; it is scaled further down, once SamplerateIndex is known.
    const std::int32_t smoothing = ini.ReadInteger(kSettings, "smoothing", 3);
    t.Filter = static_cast<std::uint8_t>(std::clamp(ini.ReadInteger(kSettings, "filter", 0), 0, 4));
    t.save_continous = ini.ReadBool(kSettings, "save_continous", false);
    t.Bezier = ini.ReadBool(kSettings, "splines", false);
    t.statistics_continous = ini.ReadBool(kSettings, "statistics_continous", false);
    // Held to 10..100, then rounded down to a multiple of ten: 57 becomes 50, 5 becomes 10 and 250
    // becomes 100.
    const std::int32_t threshold = std::max(std::min(ini.ReadInteger(kSettings, "autostart_threshold", 50), 100), 10);
    t.autostart_schwelle = threshold / 10 * 10;
    t.export_path = ini.ReadString(kSettings, "export_path", exportDirDefault);
    // An empty value (the balance test writes back what it found, "" when the
    // value was missing) means the default folder, never the current one.
    if (t.export_path.trimmed().isEmpty())
        t.export_path = exportDirDefault;
    t.Kundenlogo = ini.ReadString(kSettings, "Kundenlogo", QString());
    t.CheckUpdate = ini.ReadBool(kSettings, "CheckUpdate", true);
    t.autostart_show_samples = ini.ReadBool(kSettings, "autostart_show_samples", false);
    t.autostart_show_statistics = ini.ReadBool(kSettings, "autostart_show_statistics", false);
    // Unlike the neighbouring values, stat_threshold is not held to any range.
    t.stat_schwelle = ini.ReadInteger(kSettings, "stat_threshold", 150);
    t.SamplerateIndex =
        static_cast<std::uint8_t>(ClampSampleRateIndex(ini.ReadInteger(kSettings, "samplerate", kDefaultSampleRateIndex)));
    t.baudrateindex = static_cast<std::uint8_t>(std::clamp(ini.ReadInteger(kSettings, "baudrate", 0), 0, 2));
    // "StavolinDefault" and "DovranaDefault" are not read; they are written as held.
    t.smoothing_count = ScaledSmoothingCount(smoothing, t.SamplerateIndex);

    // Fills every per-window section of t after section "Settings" has been read.
    SectionReader reader(store);
    VisitWindowSections(t, reader);
    return t;
}

void WriteReportHeader(RegistryStore& store, const CustomerHeader& header, const QString& logoPath)
{
    RegistryIni ini(store, ProgramKey);
    // Written with an empty section name and kCustomerHeaderValue as the value name, the same
    // place ReadCustomerHeader reads from.
    ini.WriteBinary(QString(), kCustomerHeaderValue, header.ToBytes());
    ini.WriteString(kSettings, "Kundenlogo", logoPath);
}

void WritePracticeDetails(RegistryStore& store, const PracticeDetails& practice)
{
    RegistryIni(store, ProgramKey).WriteBinary(QString(), kPracticeDetailsValue, practice.ToBytes());
}

void WriteProgramSettings(RegistryStore& store, const TSettings& settings, const CustomerHeader& header,
                          const PracticeDetails& practice)
{
    RegistryIni ini(store, ProgramKey);
    ini.WriteBool(kSettings, "save_continous", settings.save_continous);
    ini.WriteBool(kSettings, "statistics_continous", settings.statistics_continous);
    ini.WriteInteger(kSettings, "autostart_threshold", settings.autostart_schwelle);
    ini.WriteBool(kSettings, "autostart_show_samples", settings.autostart_show_samples);
    ini.WriteBool(kSettings, "autostart_show_statistics", settings.autostart_show_statistics);
    ini.WriteInteger(kSettings, "stat_threshold", settings.stat_schwelle);
    // The two binary records and "Kundenlogo" are queued between the threshold values and
    // "export_path"; every write only queues a value until the store is flushed.
    WritePracticeDetails(store, practice);
    WriteReportHeader(store, header, settings.Kundenlogo);
    ini.WriteString(kSettings, "export_path", settings.export_path);
    ini.WriteString(kSettings, "StavolinDefault", settings.StavolinDefault);
    ini.WriteString(kSettings, "DovranaDefault", settings.DovranaDefault);
    ini.WriteBool(kSettings, "checkupdate", settings.CheckUpdate);

    // The visitor interface takes non-const references, so the walk runs over a copy; the writer
    // itself leaves the fields untouched.
    TSettings copy = settings;
    SectionWriter writer(store);
    VisitWindowSections(copy, writer);
}

CustomerHeader ReadCustomerHeader(RegistryStore& store)
{
    const auto bytes = RegistryIni(store, ProgramKey).ReadBinary(QString(), kCustomerHeaderValue);
    // A missing value becomes an empty byte array, and FromBytes builds the empty record from it.
    return CustomerHeader::FromBytes(bytes.value_or(QByteArray()));
}

QString ReadDevicesSetting(RegistryStore& store)
{
    // Surrounding spaces are removed, so a value of blanks alone reads as empty.
    return RegistryIni(store, ProgramKey).ReadString(kSettings, QStringLiteral("devices"), QString()).trimmed();
}

PracticeDetails ReadPracticeDetails(RegistryStore& store)
{
    const auto bytes = RegistryIni(store, ProgramKey).ReadBinary(QString(), kPracticeDetailsValue);
    return PracticeDetails::FromBytes(bytes.value_or(QByteArray()));
}

TDBFilter ReadDBFilter(RegistryStore& store, const QDate& today)
{
    const RegistryIni ini(store, ProgramKey);
    // Today's day number is computed once and is the fallback for all four dates.
    const std::int32_t day = DayNumber(today);
    TDBFilter f;
    f.Geb_von = ReadFilterDate(ini, "Geb_von", day);
    f.Geb_bis = ReadFilterDate(ini, "Geb_bis", day);
    f.Geb_von_aktiv = ini.ReadBool(kDBFilter, "Geb_von_aktiv", false);
    f.Geb_bis_aktiv = ini.ReadBool(kDBFilter, "Geb_bis_aktiv", false);
    f.Groesse_von = ini.ReadString(kDBFilter, "Groesse_von", QString());
    f.Groesse_bis = ini.ReadString(kDBFilter, "Groesse_bis", QString());
    f.Gewicht_von = ini.ReadString(kDBFilter, "Gewicht_von", QString());
    f.Gewicht_bis = ini.ReadString(kDBFilter, "Gewicht_bis", QString());
    // KV, Geschlecht and Haendigkeit use ChoiceIndex, so a stored 3 or -1 reads as 0.
    f.KV = ChoiceIndex(ini.ReadInteger(kDBFilter, "KV", 0));
    f.Sehhilfe_links = ini.ReadBool(kDBFilter, "Sehhilfe_links", false);
    f.Sehhilfe_rechts = ini.ReadBool(kDBFilter, "Sehhilfe_rechts", false);
    f.Sehhilfe_ohne = ini.ReadBool(kDBFilter, "Sehhilfe_ohne", false);
    f.Schuheinlagen_links = ini.ReadBool(kDBFilter, "Schuheinlagen_links", false);
    f.Schuheinlagen_rechts = ini.ReadBool(kDBFilter, "Schuheinlagen_rechts", false);
    f.Schuheinlagen_ohne = ini.ReadBool(kDBFilter, "Schuheinlagen_ohne", false);
    f.Hoerhilfen_links = ini.ReadBool(kDBFilter, "Hoerhilfen_links", false);
    f.Hoerhilfen_rechts = ini.ReadBool(kDBFilter, "Hoerhilfen_rechts", false);
    f.Hoerhilfen_ohne = ini.ReadBool(kDBFilter, "Hoerhilfen_ohne", false);
    f.Aufbissbehelf = ini.ReadBool(kDBFilter, "Aufbissbehelf", false);
    f.Aufbissbehelf_ohne = ini.ReadBool(kDBFilter, "Aufbissbehelf_ohne", false);
    f.Geschlecht = ChoiceIndex(ini.ReadInteger(kDBFilter, "Geschlecht", 0));
    f.Haendigkeit = ChoiceIndex(ini.ReadInteger(kDBFilter, "Haendigkeit", 0));
    f.Datum_von = ReadFilterDate(ini, "Datum_von", day);
    f.Datum_bis = ReadFilterDate(ini, "Datum_bis", day);
    f.Datum1_Aktiv = ini.ReadBool(kDBFilter, "Datum1_aktiv", false);
    f.Datum2_Aktiv = ini.ReadBool(kDBFilter, "Datum2_aktiv", false);
    // Slots 1..10 are read with no range check; slot 0 keeps its zero-initialised value.
    for (int i = 1; i <= 10; ++i)
        f.Gruppen[std::size_t(i)] = ini.ReadInteger(kDBFilter, QStringLiteral("Gruppe%1").arg(i), 0);
    return f;
}

void WriteDBFilter(RegistryStore& store, const TDBFilter& f)
{
    RegistryIni ini(store, ProgramKey);
    // Dates are stored as whole days, so the time fraction of a date is lost: 45000.7 is written
    // as 45000.
    ini.WriteInteger(kDBFilter, "Geb_von", WholeDays(f.Geb_von));
    ini.WriteInteger(kDBFilter, "Geb_bis", WholeDays(f.Geb_bis));
    ini.WriteBool(kDBFilter, "Geb_von_aktiv", f.Geb_von_aktiv);
    ini.WriteBool(kDBFilter, "Geb_bis_aktiv", f.Geb_bis_aktiv);
    ini.WriteString(kDBFilter, "Groesse_von", f.Groesse_von);
    ini.WriteString(kDBFilter, "Groesse_bis", f.Groesse_bis);
    ini.WriteString(kDBFilter, "Gewicht_von", f.Gewicht_von);
    ini.WriteString(kDBFilter, "Gewicht_bis", f.Gewicht_bis);
    ini.WriteInteger(kDBFilter, "KV", f.KV);
    ini.WriteBool(kDBFilter, "Sehhilfe_links", f.Sehhilfe_links);
    ini.WriteBool(kDBFilter, "Sehhilfe_rechts", f.Sehhilfe_rechts);
    ini.WriteBool(kDBFilter, "Sehhilfe_ohne", f.Sehhilfe_ohne);
    ini.WriteBool(kDBFilter, "Schuheinlagen_links", f.Schuheinlagen_links);
    ini.WriteBool(kDBFilter, "Schuheinlagen_rechts", f.Schuheinlagen_rechts);
    ini.WriteBool(kDBFilter, "Schuheinlagen_ohne", f.Schuheinlagen_ohne);
    ini.WriteBool(kDBFilter, "Hoerhilfen_links", f.Hoerhilfen_links);
    ini.WriteBool(kDBFilter, "Hoerhilfen_rechts", f.Hoerhilfen_rechts);
    ini.WriteBool(kDBFilter, "Hoerhilfen_ohne", f.Hoerhilfen_ohne);
    ini.WriteInteger(kDBFilter, "Geschlecht", f.Geschlecht);
    ini.WriteInteger(kDBFilter, "Haendigkeit", f.Haendigkeit);
    ini.WriteInteger(kDBFilter, "Datum_von", WholeDays(f.Datum_von));
    ini.WriteInteger(kDBFilter, "Datum_bis", WholeDays(f.Datum_bis));
    ini.WriteBool(kDBFilter, "Datum1_aktiv", f.Datum1_Aktiv);
    ini.WriteBool(kDBFilter, "Datum2_aktiv", f.Datum2_Aktiv);
    // The written order differs from ReadDBFilter's, which does not matter because each value is
    // found by its name.
    ini.WriteBool(kDBFilter, "Aufbissbehelf", f.Aufbissbehelf);
    ini.WriteBool(kDBFilter, "Aufbissbehelf_ohne", f.Aufbissbehelf_ohne);
    for (int i = 1; i <= 10; ++i)
        ini.WriteInteger(kDBFilter, QStringLiteral("Gruppe%1").arg(i), f.Gruppen[std::size_t(i)]);
}

// Gives the defaults unchanged when the value is missing or empty; otherwise OverlayAxisConfig
// lays the stored bytes over a copy of defaults.
AxisConfig ReadAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& defaults, int slotCount)
{
    AxisConfig config = defaults;
    const auto bytes = RegistryIni(store, ProgramKey).ReadBinary(QString(), valueName);
    if (!bytes || bytes->isEmpty())
        return config;
    OverlayAxisConfig(*bytes, config);
    // slotCount is held to 1..4 before use. Example with slotCount 2: a stored Slot of 3 takes the
    // default entry's Slot if that is 0 or 1, and 0 otherwise.
    const int slotLimit = std::clamp(slotCount, 1, 4);
    for (std::size_t i = 0; i < config.size(); ++i) {
        if (config[i].Slot >= slotLimit)
            config[i].Slot = defaults[i].Slot < slotLimit ? defaults[i].Slot : 0;
    }
    return config;
}

void WriteAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& config)
{
    RegistryIni(store, ProgramKey).WriteBinary(QString(), valueName, EncodeAxisConfig(config));
}

void LoadSettings(RegistryStore& store, AcquisitionState& state, const QDate& today)
{
    // state.ExportDir must already be set, since it is the fallback for "export_path".
    state.ProgramSettings = ReadProgramSettings(store, state.ExportDir);
    // Can index SampleRateTable directly because ReadProgramSettings has already held
    // SamplerateIndex to the table's range.
    state.SampleRateHz[0] = SampleRateTable[state.ProgramSettings.SamplerateIndex];
    state.PracticeDetails = ReadPracticeDetails(store);
    state.CustomerHeaderData = ReadCustomerHeader(store);
    // today is passed on so that missing or invalid filter dates read as that day.
    state.FilterCriteria = ReadDBFilter(store, today);
}

// Writes the same values that WriteProgramSettings writes at exit, but flushes them at once.
bool SaveReportHeader(RegistryStore& store, const AcquisitionState& state)
{
    WriteReportHeader(store, state.CustomerHeaderData, state.ProgramSettings.Kundenlogo);
    return store.Flush();
}

bool SavePracticeDetails(RegistryStore& store, const AcquisitionState& state)
{
    WritePracticeDetails(store, state.PracticeDetails);
    return store.Flush();
}

bool SaveAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& config)
{
    WriteAxisConfig(store, valueName, config);
    return store.Flush();
}

bool SaveAutostartThreshold(RegistryStore& store, const AcquisitionState& state)
{
    // Writes the value as held in the state; the rounding to tens happens only when it is read.
    RegistryIni(store, ProgramKey).WriteInteger(kSettings, "autostart_threshold", state.ProgramSettings.autostart_schwelle);
    return store.Flush();
}

bool SaveExportPath(RegistryStore& store, const AcquisitionState& state)
{
    RegistryIni(store, ProgramKey).WriteString(kSettings, "export_path", state.ProgramSettings.export_path);
    return store.Flush();
}

bool SaveSettings(RegistryStore& store, const AcquisitionState& state)
{
    // Writes everything WriteProgramSettings covers; the values that are only read stay as they
    // are in the store.
    WriteProgramSettings(store, state.ProgramSettings, state.CustomerHeaderData, state.PracticeDetails);
    return store.Flush();
}

}  // namespace t6
