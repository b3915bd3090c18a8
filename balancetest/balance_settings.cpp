/*
 * Moves the balance test's subset of settings between the registry store and the acquisition state
 * through RegistryIni views of two keys: the program key's "Settings" section and the
 * window-settings key's SKT section. Reading clamps the numeric values into their ranges and
 * derives the sample rate and the scaled smoothing from them. Writing stores fewer values than are
 * read and ends with one flush of the store.
 */
#include "balancetest/balance_settings.h"

#include <algorithm>

#include "core/settings/settings.h"

namespace t6::balance {
namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kSkt = QStringLiteral("StavolinSKTSettings");
} // namespace

void ReadBalanceSettings(RegistryStore& store, AcquisitionState& st)
{
    const RegistryIni ini(store, QString::fromLatin1(ProgramKey));
    TSettings& t = st.ProgramSettings;
    const std::int32_t smoothing = ini.ReadInteger(kSettings, QStringLiteral("smoothing"), 3);
    t.Filter = static_cast<std::uint8_t>(std::clamp(ini.ReadInteger(kSettings, QStringLiteral("filter"), 0), 0, 4));
    t.save_continous = ini.ReadBool(kSettings, QStringLiteral("save_continous"), false);
    t.Bezier = ini.ReadBool(kSettings, QStringLiteral("splines"), false);
    t.statistics_continous = ini.ReadBool(kSettings, QStringLiteral("statistics_continous"), false);
    const std::int32_t threshold
        = std::clamp(ini.ReadInteger(kSettings, QStringLiteral("autostart_threshold"), 50), 10, 100);
    // The clamped threshold is cut down to a multiple of ten: 57 becomes 50, 5 becomes 10 and 120
    // becomes 100.
    t.autostart_schwelle = threshold / 10 * 10;
    t.export_path = ini.ReadString(kSettings, QStringLiteral("export_path"), QString());
    t.Kundenlogo = ini.ReadString(kSettings, QStringLiteral("Kundenlogo"), QString());
    t.autostart_show_samples = ini.ReadBool(kSettings, QStringLiteral("autostart_show_samples"), false);
    t.autostart_show_statistics = ini.ReadBool(kSettings, QStringLiteral("autostart_show_statistics"), false);
    t.stat_schwelle = ini.ReadInteger(kSettings, QStringLiteral("stat_threshold"), 150);
    t.SamplerateIndex = static_cast<std::uint8_t>(
        ClampSampleRateIndex(ini.ReadInteger(kSettings, QStringLiteral("samplerate"), kDefaultSampleRateIndex)));
    // The index was clamped first, so the lookup stays inside SampleRateTable.
    st.SampleRateHz[0] = SampleRateTable[t.SamplerateIndex];
    // Smoothing is read above but scaled only here, because the scaling needs the rate index set
    // just before.
    t.smoothing_count = ScaledSmoothingCount(smoothing, t.SamplerateIndex);
    st.CustomerHeaderData = ReadCustomerHeader(store);
    const RegistryIni windows(store, QString::fromLatin1(WindowSettingsKey));
    t.StavlinSKTSettings.Testbetrieb = windows.ReadBool(kSkt, QStringLiteral("Testbetrieb"), false);
}

bool WriteBalanceSettings(RegistryStore& store, const AcquisitionState& st)
{
    RegistryIni ini(store, QString::fromLatin1(ProgramKey));
    const TSettings& t = st.ProgramSettings;
    // Filter, splines, smoothing and samplerate are read at start but not written here, so the
    // store keeps their earlier values.
    ini.WriteBool(kSettings, QStringLiteral("save_continous"), t.save_continous);
    ini.WriteBool(kSettings, QStringLiteral("statistics_continous"), t.statistics_continous);
    ini.WriteInteger(kSettings, QStringLiteral("autostart_threshold"), t.autostart_schwelle);
    ini.WriteBool(kSettings, QStringLiteral("autostart_show_samples"), t.autostart_show_samples);
    ini.WriteBool(kSettings, QStringLiteral("autostart_show_statistics"), t.autostart_show_statistics);
    ini.WriteInteger(kSettings, QStringLiteral("stat_threshold"), t.stat_schwelle);
    // The customer header is written as binary data under an empty section name, not under
    // "Settings".
    ini.WriteBinary(QString(), QString::fromLatin1(kCustomerHeaderValue), st.CustomerHeaderData.ToBytes());
    ini.WriteString(kSettings, QStringLiteral("export_path"), t.export_path);
    ini.WriteString(kSettings, QStringLiteral("Kundenlogo"), t.Kundenlogo);
    RegistryIni windows(store, QString::fromLatin1(WindowSettingsKey));
    windows.WriteBool(kSkt, QStringLiteral("Testbetrieb"), t.StavlinSKTSettings.Testbetrieb);
    // The flush's result is the only failure this function reports.
    return store.Flush();
}

} // namespace t6::balance
