/*
 * Checks how program settings, two fixed-layout binary records, axis configurations and the
 * database filter are read from and written to a registry store kept in a file. Each test opens a
 * RegistryStore on a fresh temporary file under ProgramKey and seeds raw text through RegistryIni
 * with Put. It then reads back with ReadProgramSettings, LoadSettings or the record readers and
 * checks the limited or defaulted results. Writing goes through WriteProgramSettings or
 * SaveSettings, and some tests compare the file's text or its order of value names directly.
 * Several stores may open one file; a save leaves in place values another store flushed meanwhile,
 * except those it writes itself.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <vector>

#include "core/settings/settings.h"
#include "platform/common/numbers.h"
#include "test_support.h"

using namespace t6;

namespace {

// Root key of every store here. The sections in Stored and in RegistryIni calls are relative to
// it, with subkeys separated by backslashes.
const QString kRoot = QString::fromLatin1(ProgramKey);

struct Stored {
    const char* section;  // relative to ProgramKey
    const char* name;
    const char* text;
};

// Writes every value as text, whatever its kind, so a test can store numbers, out-of-range numbers
// and words alike and see how the reader treats each.
void Put(RegistryStore& store, const std::vector<Stored>& values)
{
    RegistryIni ini(store, kRoot);
    for (const auto& v : values)
        ini.WriteString(v.section, v.name, v.text);
}

QByteArray FileText(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Value names of one key in the order the file holds them.
QStringList NamesInOrder(const QByteArray& fileText, const QString& key)
{
    QStringList names;
    bool inKey = false;
    // Each value line starts with a quote. The name is the text between that quote and the next
    // one, so a line beginning "duration" yields duration.
    for (const QByteArray& line : fileText.split('\n')) {
        // A header line turns inKey on only when it is exactly "[key]", so values of a subkey such
        // as key\Settings are not counted under key.
        if (line.startsWith('['))
            inKey = QString::fromUtf8(line) == "[" + key + "]";
        else if (inKey && line.startsWith('"'))
            names << QString::fromUtf8(line.mid(1, line.indexOf('"', 1) - 1));
    }
    return names;
}

using Getter = std::function<double(const TSettings&)>;

}  // namespace

TEST(Settings, DefaultsWithoutAnyKey)
{
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    // The second argument is the export folder used when none is stored. An empty store must yield
    // it unchanged.
    const TSettings s = ReadProgramSettings(store, "/export/default");
    // Every getter returns double, so integer, bool and real settings share one table. The reals
    // 4.4 and 0.26 are compared exactly against the same literals.
    struct Case {
        const char* what;
        Getter get;
        double expected;
    } cases[] = {
        {"smoothing_count", [](auto& s) { return s.smoothing_count; }, 3},
        {"Filter", [](auto& s) { return s.Filter; }, 0},
        {"save_continous", [](auto& s) { return s.save_continous; }, 0},
        {"Bezier", [](auto& s) { return s.Bezier; }, 0},
        {"statistics_continous", [](auto& s) { return s.statistics_continous; }, 0},
        {"autostart_schwelle", [](auto& s) { return s.autostart_schwelle; }, 50},
        {"CheckUpdate", [](auto& s) { return s.CheckUpdate; }, 1},
        {"autostart_show_samples", [](auto& s) { return s.autostart_show_samples; }, 0},
        {"autostart_show_statistics", [](auto& s) { return s.autostart_show_statistics; }, 0},
        {"stat_schwelle", [](auto& s) { return s.stat_schwelle; }, 150},
        {"SamplerateIndex", [](auto& s) { return s.SamplerateIndex; }, 4},
        {"baudrateindex", [](auto& s) { return s.baudrateindex; }, 0},
        {"XY duration", [](auto& s) { return s.StavlinXYSettings.messdauer; }, 10},
        {"XY range", [](auto& s) { return s.StavlinXYSettings.zoom; }, 4},
        {"XY resttime", [](auto& s) { return s.StavlinXYSettings.pausenzeit; }, 10},
        {"XY Riegel", [](auto& s) { return s.StavlinXYSettings.Riegel; }, -1},
        {"XY Typ", [](auto& s) { return s.StavlinXYSettings.messtyp; }, 0},
        {"XY versuche", [](auto& s) { return s.StavlinXYSettings.versuche; }, 2},
        {"XtYt duration", [](auto& s) { return s.StavlinXtYtSettings.messdauer; }, 10},
        {"SSM duration", [](auto& s) { return s.StavlinSSMSettings.messdauer; }, 8},
        {"SSM Riegel", [](auto& s) { return s.StavlinSSMSettings.Riegel; }, -1},
        {"SKT Testbetrieb", [](auto& s) { return s.StavlinSKTSettings.Testbetrieb; }, 0},
        {"SKT Riegel", [](auto& s) { return s.StavlinSKTSettings.Riegel; }, -1},
        {"2fach range2", [](auto& s) { return s.Stavlin2fachSettings.zoom2; }, 4},
        {"4fach range4", [](auto& s) { return s.Stavlin4fachSettings.zoom4; }, 4},
        {"Dovrana XY duration", [](auto& s) { return s.DovranaXYSettings.messdauer; }, 10},
        {"Dovrana LR range", [](auto& s) { return s.DovranaLinksRechtsSettings.zoom; }, 4},
        {"Dovrana 2fach range1", [](auto& s) { return s.Dovrana2fachSettings.zoom1; }, 4},
        {"Dovrana 4fach duration", [](auto& s) { return s.Dovrana4fachSettings.messdauer; }, 10},
        {"Sitz Kreise range", [](auto& s) { return s.SitzKreiseSettings.zoom; }, 4},
        {"tachometer duration", [](auto& s) { return s.SitzTachometerSettings.messdauer; }, 10},
        {"distancecorrection", [](auto& s) { return s.SitzTachometerSettings.distancecorrection; }, 4.4},
        {"pulsedistancecorrection", [](auto& s) { return s.SitzTachometerSettings.pulsedistancecorrection; }, 1},
        {"controlpulsecorrection", [](auto& s) { return s.SitzTachometerSettings.controlpulsecorrection; }, 0.26},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.get(s), c.expected) << c.what;
    EXPECT_EQ(s.export_path, QString("/export/default"));
    EXPECT_TRUE(s.Kundenlogo.isEmpty());
    EXPECT_TRUE(s.StavlinXYSettings.Geraet.isEmpty());
}

// The balance test writes a missing "export_path" back as "": the main
// program's raw export must then use its default folder, not the root.
TEST(Settings, EmptyExportPathReadsAsDefaultFolder)
{
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    // An empty text and a blank one both count as missing.
    for (const char* text : {"", "  "}) {
        Put(store, {{"Settings", "export_path", text}});
        EXPECT_EQ(ReadProgramSettings(store, "/export/default").export_path, QString("/export/default")) << text;
    }
    // A real path is kept as it was stored.
    Put(store, {{"Settings", "export_path", "/daten/export"}});
    EXPECT_EQ(ReadProgramSettings(store, "/export/default").export_path, QString("/daten/export"));
}

// The table shows these limits. Smoothing is held to 1..10 at the default rate. The filter and the
// samplerate index are held to 0..4. Autostart 5 rises to 10, 120 drops to 100, and 55 reads as
// 50. Baudrate 3 drops to 2. stat_threshold -7 is kept as stored. A value name stored as
// CHECKUPDATE is still found.
TEST(Settings, LimitsOnReading)
{
    // Per window, durations, rest times and ranges below 1 become 1, while duration 9999 stays.
    // Range 11 drops to 10 and versuche 50 drops to 20. Versuche 0, Typ 5 and Riegel 7 give their
    // defaults 2, 0 and -1, as do texts that are not numbers. Smoothing also depends on the rate
    // index: 3 at index 2 gives 12, and both 10 and 5 at index 0 give 80.
    struct Case {
        const char* what;
        std::vector<Stored> stored;
        Getter get;
        double expected;
    } cases[] = {
        {"smoothing 0", {{"Settings", "smoothing", "0"}}, [](auto& s) { return s.smoothing_count; }, 1},
        {"smoothing 12", {{"Settings", "smoothing", "12"}}, [](auto& s) { return s.smoothing_count; }, 10},
        {"smoothing 3 at 200 Hz", {{"Settings", "smoothing", "3"}, {"Settings", "samplerate", "2"}},
         [](auto& s) { return s.smoothing_count; }, 12},
        {"smoothing 10 at 800 Hz", {{"Settings", "smoothing", "10"}, {"Settings", "samplerate", "0"}},
         [](auto& s) { return s.smoothing_count; }, 80},
        {"smoothing 5 at 800 Hz", {{"Settings", "smoothing", "5"}, {"Settings", "samplerate", "0"}},
         [](auto& s) { return s.smoothing_count; }, 80},
        {"smoothing text", {{"Settings", "smoothing", "drei"}}, [](auto& s) { return s.smoothing_count; }, 3},
        {"autostart 55", {{"Settings", "autostart_threshold", "55"}}, [](auto& s) { return s.autostart_schwelle; }, 50},
        {"autostart 5", {{"Settings", "autostart_threshold", "5"}}, [](auto& s) { return s.autostart_schwelle; }, 10},
        {"autostart 120", {{"Settings", "autostart_threshold", "120"}}, [](auto& s) { return s.autostart_schwelle; }, 100},
        {"filter -1", {{"Settings", "filter", "-1"}}, [](auto& s) { return s.Filter; }, 0},
        {"filter 7", {{"Settings", "filter", "7"}}, [](auto& s) { return s.Filter; }, 4},
        {"filter 300", {{"Settings", "filter", "300"}}, [](auto& s) { return s.Filter; }, 4},
        {"samplerate 9", {{"Settings", "samplerate", "9"}}, [](auto& s) { return s.SamplerateIndex; }, 4},
        {"samplerate -1", {{"Settings", "samplerate", "-1"}}, [](auto& s) { return s.SamplerateIndex; }, 0},
        {"baudrate text", {{"Settings", "baudrate", "schnell"}}, [](auto& s) { return s.baudrateindex; }, 0},
        {"baudrate 3", {{"Settings", "baudrate", "3"}}, [](auto& s) { return s.baudrateindex; }, 2},
        {"stat_threshold unlimited", {{"Settings", "stat_threshold", "-7"}}, [](auto& s) { return s.stat_schwelle; }, -7},
        {"CheckUpdate in any case", {{"Settings", "CHECKUPDATE", "0"}}, [](auto& s) { return s.CheckUpdate; }, 0},
        {"splines", {{"Settings", "Splines", "1"}}, [](auto& s) { return s.Bezier; }, 1},
        {"zoom per section",
         {{"Settings\\StavolinXtYtSettings", "range", "7"}, {"Settings\\StavolinXYSettings", "range", "3"}},
         [](auto& s) { return s.StavlinXtYtSettings.zoom * 100 + s.StavlinXYSettings.zoom; }, 703},
        {"duration -5", {{"Settings\\StavolinXYSettings", "duration", "-5"}},
         [](auto& s) { return s.StavlinXYSettings.messdauer; }, 1},
        {"duration 9999", {{"Settings\\SitzXYSettings", "duration", "9999"}},
         [](auto& s) { return s.SitzXYSettings.messdauer; }, 9999},
        {"resttime 0", {{"Settings\\StavolinXYSettings", "resttime", "0"}},
         [](auto& s) { return s.StavlinXYSettings.pausenzeit; }, 1},
        {"range 0", {{"Settings\\DovranaXYSettings", "range", "0"}}, [](auto& s) { return s.DovranaXYSettings.zoom; }, 1},
        {"range1 11", {{"Settings\\Stavolin4fachSettings", "range1", "11"}},
         [](auto& s) { return s.Stavlin4fachSettings.zoom1; }, 10},
        {"range4 -3", {{"Settings\\Dovrana4fachSettings", "range4", "-3"}},
         [](auto& s) { return s.Dovrana4fachSettings.zoom4; }, 1},
        {"versuche 50", {{"Settings\\StavolinXYSettings", "versuche", "50"}},
         [](auto& s) { return s.StavlinXYSettings.versuche; }, 20},
        {"versuche 0", {{"Settings\\StavolinXYSettings", "versuche", "0"}},
         [](auto& s) { return s.StavlinXYSettings.versuche; }, 2},
        {"Typ 2", {{"Settings\\StavolinXYSettings", "Typ", "2"}}, [](auto& s) { return s.StavlinXYSettings.messtyp; }, 2},
        {"Typ 5", {{"Settings\\StavolinXYSettings", "Typ", "5"}}, [](auto& s) { return s.StavlinXYSettings.messtyp; }, 0},
        {"Riegel 2", {{"Settings\\StavolinSSMSettings", "Riegel", "2"}},
         [](auto& s) { return s.StavlinSSMSettings.Riegel; }, 2},
        {"Riegel 7", {{"Settings\\StavolinSKTSettings", "Riegel", "7"}},
         [](auto& s) { return s.StavlinSKTSettings.Riegel; }, -1},
        {"Testbetrieb", {{"Settings\\StavolinSKTSettings", "testbetrieb", "1"}},
         [](auto& s) { return s.StavlinSKTSettings.Testbetrieb; }, 1},
        {"tachometer text", {{"Settings\\SitzTachometerSettings", "distancecorrection", "viel"}},
         [](auto& s) { return s.SitzTachometerSettings.distancecorrection; }, 4.4},
        {"tachometer number", {{"Settings\\SitzTachometerSettings", "controlpulsecorrection", "0.5"}},
         [](auto& s) { return s.SitzTachometerSettings.controlpulsecorrection; }, 0.5},
    };
    // Each case gets its own file and store, so no case sees the values of another.
    for (const auto& c : cases) {
        t6test::TempDir dir;
        RegistryStore store(kRoot, dir.file("t.reg"));
        Put(store, c.stored);
        // An empty default export path is passed; no case here reads it.
        EXPECT_EQ(c.get(ReadProgramSettings(store, QString())), c.expected) << c.what;
    }
}

TEST(Settings, RealsFollowTheUserLocale)
{
    // Reals are parsed and written with the number locale set here, not in a fixed format.
    SetNumberLocale(QLocale(QLocale::German, QLocale::Germany));
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    Put(store, {{"Settings\\SitzTachometerSettings", "distancecorrection", "5,25"},
                {"Settings\\SitzTachometerSettings", "pulsedistancecorrection", "1.5"}});  // written under another locale
    // "5,25" parses under the German locale. "1.5" does not, so it yields the default 1.0, and the
    // unset controlpulsecorrection keeps its default 0.26.
    TSettings s = ReadProgramSettings(store, QString());
    EXPECT_EQ(s.SitzTachometerSettings.distancecorrection, 5.25);
    EXPECT_EQ(s.SitzTachometerSettings.pulsedistancecorrection, 1.0);
    EXPECT_EQ(s.SitzTachometerSettings.controlpulsecorrection, 0.26);
    WriteProgramSettings(store, s, {}, {});
    RegistryIni windows(store, WindowSettingsKey);
    EXPECT_EQ(windows.ReadString("SitzTachometerSettings", "distancecorrection", ""), QString("5,25"));
    EXPECT_EQ(windows.ReadString("SitzTachometerSettings", "controlpulsecorrection", ""), QString("0,26"));
    // Restores the process-wide number locale so that later tests parse with the system one.
    SetNumberLocale(QLocale::system());
}

TEST(Settings, RoundTripOfEverySetting)
{
    t6test::TempDir dir;
    const QString first = dir.file("first.reg");
    TSettings s;
    s.smoothing_count = 3;
    s.statistics_continous = true;
    s.save_continous = true;
    s.autostart_schwelle = 70;
    s.autostart_show_samples = true;
    s.autostart_show_statistics = true;
    s.stat_schwelle = 222;
    // A path holding double quotes and a non-ASCII letter must come back exactly, as checked
    // below.
    s.export_path = QStringLiteral("/home/praxis/Exporte \"Müller\"");
    s.SamplerateIndex = 4;
    s.StavolinDefault = "Stavolin 1";
    s.DovranaDefault = "Dovrana 2";
    s.CheckUpdate = false;
    s.StavlinXYSettings = {31, 12, 2, 7, 9, "Gerät A", 1};
    s.StavlinXtYtSettings = {32, 8};
    s.StavlinSSMSettings = {33, 7, "Gerät B", 0};
    s.StavlinSKTSettings.Testbetrieb = true;
    s.StavlinSKTSettings.Geraet = "Gerät C";
    s.StavlinSKTSettings.Riegel = 2;
    s.Stavlin2fachSettings = {34, 2, 3};
    s.Stavlin4fachSettings = {35, 1, 2, 3, 5};
    s.DovranaXYSettings = {36, 6, "D1"};
    s.DovranaXtYtSettings = {37, 9};
    s.DovranaLinksRechtsSettings = {38, 10, "D2"};
    s.Dovrana2fachSettings = {39, 5, 6, "D3"};
    s.Dovrana4fachSettings = {40, 10, 9, 8, 7};
    s.SitzXYSettings = {41, 1};
    s.SitzXtYtSettings = {42, 2};
    s.SitzSeitlichSettings = {43, 3};
    s.SitzKreiseSettings = {44, 4};
    // 0.1 + 0.2 has no short decimal form. The exact comparison below holds only if the stored
    // text keeps every digit the double needs.
    s.SitzTachometerSettings = {45, 4.75, 1.125, 0.1 + 0.2};
    s.Kundenlogo = "/home/praxis/logo.bmp";
    CustomerHeader header;
    header.SetLine(2, QStringLiteral("Praxis für Physiotherapie"));
    PracticeDetails practice;
    practice.SetText(PracticeDetails::Ort, QStringLiteral("Köln"));
    {
        RegistryStore store(kRoot, first);
        WriteProgramSettings(store, s, header, practice);
        ASSERT_TRUE(store.Flush());
    }
    RegistryStore store(kRoot, first);
    TSettings back = ReadProgramSettings(store, QString());
    // StavolinDefault and DovranaDefault are written as held but never read.
    EXPECT_TRUE(back.StavolinDefault.isEmpty());
    EXPECT_EQ(RegistryIni(store, kRoot).ReadString("Settings", "StavolinDefault", ""), QString("Stavolin 1"));
    // The two unread fields are copied across so that the second write can match the first byte
    // for byte.
    back.StavolinDefault = s.StavolinDefault;
    back.DovranaDefault = s.DovranaDefault;
    EXPECT_EQ(back.SitzTachometerSettings.controlpulsecorrection, 0.1 + 0.2);  // exact
    EXPECT_EQ(back.export_path, s.export_path);
    EXPECT_EQ(back.Stavlin4fachSettings.zoom4, 5);
    EXPECT_EQ(back.StavlinXYSettings.Geraet, QString("Gerät A"));
    EXPECT_EQ(ReadCustomerHeader(store).Line(2), QStringLiteral("Praxis für Physiotherapie"));
    EXPECT_EQ(ReadPracticeDetails(store).Text(PracticeDetails::Ort), QStringLiteral("Köln"));
    // Written again from what was read, the file comes out the same: no
    // stored value was lost or changed on the way.
    const QString second = dir.file("second.reg");
    {
        RegistryStore again(kRoot, second);
        // The header and practice details come from what was read, not from the originals, so the
        // comparison also covers their round trip.
        WriteProgramSettings(again, back, ReadCustomerHeader(store), ReadPracticeDetails(store));
        ASSERT_TRUE(again.Flush());
    }
    EXPECT_EQ(FileText(second), FileText(first));
}

TEST(Settings, ExitWritesInOrderAndLeavesTheReadOnlyValues)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    {
        RegistryStore store(kRoot, file);
        // Settings loaded from an empty store, plus an export folder set in the state, are saved
        // to show which names a save writes and in what order.
        AcquisitionState state;
        state.ExportDir = "/daten/export";
        LoadSettings(store, state);
        ASSERT_TRUE(SaveSettings(store, state));
    }
    const QByteArray text = FileText(file);
    // Names within a key keep the order in which the save writes them; note the lower-case
    // checkupdate here.
    EXPECT_EQ(NamesInOrder(text, kRoot + "\\Settings"),
              QStringList({"save_continous", "statistics_continous", "autostart_threshold", "autostart_show_samples",
                           "autostart_show_statistics", "stat_threshold", "Kundenlogo", "export_path", "StavolinDefault",
                           "DovranaDefault", "checkupdate"}));
    // Only the two binary records sit directly under the root key.
    EXPECT_EQ(NamesInOrder(text, kRoot), QStringList({"PracticeDetails", "Kundendaten"}));
    EXPECT_EQ(NamesInOrder(text, kRoot + "\\Settings\\StavolinXYSettings"),
              QStringList({"duration", "range", "resttime", "Geraet", "Riegel", "Typ", "versuche"}));
    EXPECT_EQ(NamesInOrder(text, kRoot + "\\Settings\\StavolinSKTSettings"),
              QStringList({"Testbetrieb", "Geraet", "Riegel"}));
    EXPECT_EQ(NamesInOrder(text, kRoot + "\\Settings\\SitzTachometerSettings"),
              QStringList({"duration", "distancecorrection", "pulsedistancecorrection", "controlpulsecorrection"}));

    RegistryStore store(kRoot, file);
    RegistryIni ini(store, kRoot);
    for (const char* section :
         {"StavolinXYSettings", "StavolinXtYtSettings", "StavolinSSMSettings", "StavolinSKTSettings",
          "Stavolin2fachSettings", "Stavolin4fachSettings", "DovranaXYSettings", "DovranaXtYtSettings",
          "DovranaLinksRechtsSettings", "Dovrana2fachSettings", "Dovrana4fachSettings", "SitzXYSettings",
          "SitzXtYtSettings", "SitzSeitlichSettings", "SitzKreiseSettings", "SitzTachometerSettings"})
        EXPECT_TRUE(ini.SectionExists(QStringLiteral("Settings\\") + section)) << section;
    // A save writes both records at full size: 391 bytes of practice details, and 144 bytes of
    // customer header made of four lines of 36.
    EXPECT_EQ(ini.ReadBinary("", "PracticeDetails")->size(), 391);
    EXPECT_EQ(ini.ReadBinary("", "Kundendaten")->size(), 144);
    EXPECT_EQ(ini.ReadString("Settings", "export_path", ""), QString("/daten/export"));
    // Settings that are only read at start are never written by a save.
    for (const char* readOnly : {"smoothing", "filter", "splines", "samplerate", "baudrate"})
        EXPECT_FALSE(ini.ValueExists("Settings", readOnly)) << readOnly;

    // Hand-edited read-only values survive a run unchanged.
    Put(store, {{"Settings", "smoothing", "7"}, {"Settings", "filter", "9"}, {"Settings", "samplerate", "1"}});
    ASSERT_TRUE(store.Flush());
    RegistryStore run(kRoot, file);
    AcquisitionState state;
    LoadSettings(run, state);
    // Rate index 1 reads as 400 Hz. Smoothing 7 at that rate becomes 56, and filter 9 is held to
    // 4. The save that follows must not write these adjusted values back.
    EXPECT_EQ(state.SampleRateHz[0], 400);
    EXPECT_EQ(state.ProgramSettings.smoothing_count, 56);
    EXPECT_EQ(state.ProgramSettings.Filter, 4);
    ASSERT_TRUE(SaveSettings(run, state));
    RegistryStore after(kRoot, file);
    RegistryIni a(after, kRoot);
    // The file still holds the hand-edited texts 7 and 9, not 56 and 4.
    EXPECT_EQ(a.ReadString("Settings", "smoothing", ""), QString("7"));
    EXPECT_EQ(a.ReadString("Settings", "filter", ""), QString("9"));
}

// The balance test writes its few values while the main program runs; the
// main program's exit must not undo them (and the other way round).
TEST(Settings, MainProgramExitKeepsWhatTheBalanceTestWrote)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    RegistryStore mainStore(kRoot, file);
    AcquisitionState state;
    // The main program loads first and changes a duration only in memory.
    LoadSettings(mainStore, state);
    state.ProgramSettings.StavlinXYSettings.messdauer = 25;

    // A second store on the same file writes and flushes while the main store is still open.
    RegistryStore balance(kRoot, file);
    RegistryIni b(balance, kRoot);
    b.WriteString("", "LocalizerExt", "English");
    b.WriteBool("Settings\\StavolinSKTSettings", "Testbetrieb", true);
    ASSERT_TRUE(balance.Flush());

    // The main store's save must merge with the file as it now stands. The language entry it never
    // held survives, and its own duration 25 is written.
    ASSERT_TRUE(SaveSettings(mainStore, state));
    RegistryStore after(kRoot, file);
    RegistryIni a(after, kRoot);
    EXPECT_EQ(a.ReadString("", "LocalizerExt", ""), QString("English"));
    EXPECT_EQ(a.ReadInteger("Settings\\StavolinXYSettings", "duration", 0), 25);
    // A value both programs write holds the last writer's copy.
    EXPECT_FALSE(a.ReadBool("Settings\\StavolinSKTSettings", "Testbetrieb", true));
}

TEST(BinaryRecords, CustomerHeaderLayout)
{
    // One stored line of 36 bytes: "Praxis Müller" (ü = FC), the rest
    // of the line not significant; the other three lines stay empty.
    const QByteArray line = QByteArray::fromHex("0d 50 72 61 78 69 73 20 4d fc 6c 6c 65 72") + QByteArray(22, 'x');
    // Each line is a length byte followed by 35 character bytes, one byte per character, with 0xFC
    // for ü.
    ASSERT_EQ(line.size(), 36);
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    RegistryIni(store, kRoot).WriteBinary("", "Kundendaten", line);
    CustomerHeader h = ReadCustomerHeader(store);
    EXPECT_EQ(h.Line(0), QStringLiteral("Praxis Müller"));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(h.Line(i).isEmpty());
    // The bytes past the stored length are kept as read, so writing gives back the same 36 bytes.
    EXPECT_EQ(h.ToBytes().left(36), line);  // written back as read
    // The three empty lines come out as 108 zero bytes, making the record 144 bytes long.
    EXPECT_EQ(h.ToBytes().mid(36), QByteArray(108, '\0'));

    // Length 200 in a 35-character line, and an overlong value.
    QByteArray bad(150, 'A');
    bad[0] = char(200);
    bad[36] = 3;
    h = CustomerHeader::FromBytes(bad);
    // The length is held to 35, both in the text read and in the stored length byte.
    EXPECT_EQ(h.Line(0), QString(35, 'A'));
    EXPECT_EQ(h.Line(1), QString("AAA"));
    EXPECT_EQ(h.bytes[0], 35);
    // A length reaching past a short value stops at its end.
    h = CustomerHeader::FromBytes(QByteArray::fromHex("23 41 42"));
    // Length 0x23 is 35, but only two characters follow, so the line stops at "AB".
    EXPECT_EQ(h.Line(0), QString("AB"));

    h.SetLine(3, QString(40, QChar(0x20AC)));  // € is 0x80, cut to 35 characters
    EXPECT_EQ(h.bytes[108], 35);
    EXPECT_EQ(h.bytes[109], 0x80);
    EXPECT_EQ(h.Line(3), QString(35, QChar(0x20AC)));
}

TEST(BinaryRecords, PracticeDetailsLayout)
{
    // Name "A" at byte 0, Institut "B" at byte 51, Hausnummer at 153 with a
    // length byte of 255 (held to 10), URL at 340.
    QByteArray fixture(391, '\0');
    // Writes the given hex bytes into the zeroed fixture at an offset, keeping its size.
    const auto put = [&](int offset, const QByteArray& hex) {
        const QByteArray b = QByteArray::fromHex(hex);
        fixture.replace(offset, b.size(), b);
    };
    put(0, "01 41");
    put(51, "01 42");
    // The length byte 255 is held to the field's 10 characters, so all ten digits read back.
    put(153, "ff 31 32 33 34 35 36 37 38 39 30");
    put(164, "05 35 30 36 36 37");
    put(340, "03 77 77 77");
    // Byte 170 lies in the PLZ field after its five characters at 165..169, so it does not show in
    // the text.
    fixture[165 + 5] = 'X';  // behind the PLZ's length: not significant
    ASSERT_EQ(fixture.size(), 391);

    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    RegistryIni(store, kRoot).WriteBinary("", "PracticeDetails", fixture);
    const PracticeDetails d = ReadPracticeDetails(store);
    EXPECT_EQ(d.Text(PracticeDetails::Name), QString("A"));
    EXPECT_EQ(d.Text(PracticeDetails::Institut), QString("B"));
    EXPECT_EQ(d.Text(PracticeDetails::Hausnummer), QString("1234567890"));
    EXPECT_EQ(d.Text(PracticeDetails::PLZ), QString("50667"));
    EXPECT_EQ(d.Text(PracticeDetails::URL), QString("www"));
    EXPECT_TRUE(d.Text(PracticeDetails::Strasse).isEmpty());

    // Each field is a length byte followed by its characters, so the gaps give the widths: Name
    // has 50 characters from 0 to 51, Hausnummer has 10 from 153 to 164.
    const int offsets[] = {0, 51, 102, 153, 164, 175, 216, 247, 268, 289, 340};
    for (int f = 0; f < PracticeDetails::FieldCount; ++f)
        EXPECT_EQ(PracticeDetails::Offset(PracticeDetails::Field(f)), offsets[f]);

    // A 50-character institution fills its field; the street at 102 stays.
    PracticeDetails p = d;
    p.SetText(PracticeDetails::Strasse, "Hauptstr.");
    // Sixty characters are cut to the field's 50 and the length byte says 50. The street field,
    // which starts right after, is not touched.
    p.SetText(PracticeDetails::Institut, QString(60, 'I'));
    EXPECT_EQ(p.Text(PracticeDetails::Institut), QString(50, 'I'));
    EXPECT_EQ(p.bytes[51], 50);
    EXPECT_EQ(p.Text(PracticeDetails::Strasse), QString("Hauptstr."));

    // All lengths 0: eleven empty fields. A short value fills the beginning.
    const PracticeDetails empty = PracticeDetails::FromBytes(QByteArray(391, '\0'));
    for (int f = 0; f < PracticeDetails::FieldCount; ++f)
        EXPECT_TRUE(empty.Text(PracticeDetails::Field(f)).isEmpty());
    // 53 bytes reach the end of "B" at 51..52, so only Name and Institut have text; fields past
    // the end read empty.
    const PracticeDetails shortValue = PracticeDetails::FromBytes(fixture.left(53));
    EXPECT_EQ(shortValue.Text(PracticeDetails::Name), QString("A"));
    EXPECT_EQ(shortValue.Text(PracticeDetails::Institut), QString("B"));
    EXPECT_TRUE(shortValue.Text(PracticeDetails::URL).isEmpty());
    // A value longer than 391 bytes is cut to the record's size.
    EXPECT_EQ(PracticeDetails::FromBytes(fixture + QByteArray(20, 'z')).ToBytes().size(), 391);

    // A missing value leaves the zeroed record.
    t6test::TempDir dir2;
    RegistryStore none(kRoot, dir2.file("t.reg"));
    // With no stored value, both records come out zeroed at their full sizes.
    EXPECT_EQ(ReadPracticeDetails(none).ToBytes(), QByteArray(391, '\0'));
    EXPECT_EQ(ReadCustomerHeader(none).ToBytes(), QByteArray(144, '\0'));
}

TEST(Settings, AxisConfigValues)
{
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    RegistryIni ini(store, kRoot);
    const AxisConfig defaults = WindowDefaultAxisConfig();

    // A value that is missing, empty or stored as text leaves the defaults.
    EXPECT_EQ(ReadAxisConfig(store, "StavolinXYAxisConfig", defaults), defaults);  // missing
    ini.WriteBinary("", "StavolinXYAxisConfig", QByteArray());
    EXPECT_EQ(ReadAxisConfig(store, "StavolinXYAxisConfig", defaults), defaults);  // no byte
    ini.WriteString("", "StavolinXYAxisConfig", "1,0,2");
    EXPECT_EQ(ReadAxisConfig(store, "StavolinXYAxisConfig", defaults), defaults);  // not binary

    AxisConfig mine = defaults;
    mine[1] = AxisEntry{1, 0, 2, 1, 1, 0, 1};
    // The name is written in lower case and read back in mixed case, so value names match whatever
    // their case.
    WriteAxisConfig(store, "stavolinxyaxisconfig", mine);
    EXPECT_EQ(ini.ReadBinary("", "StavolinXYAxisConfig"),
              QByteArray::fromHex("00010200000000 01000201010001 00010200000000 00010200000000"));
    EXPECT_EQ(ReadAxisConfig(store, "StavolinXYAxisConfig", defaults), mine);

    // Short: its bytes over the defaults. Long: the first 28 bytes.
    ini.WriteBinary("", "SitzXYAxisConfig", QByteArray::fromHex("02 00 02 01"));
    AxisConfig expected = defaults;
    expected[0] = AxisEntry{2, 0, 2, 1, 0, 0, 0};
    EXPECT_EQ(ReadAxisConfig(store, "SitzXYAxisConfig", defaults), expected);
    // The twelve bytes past the first 28 are ignored.
    ini.WriteBinary("", "SitzXYAxisConfig", EncodeAxisConfig(mine) + QByteArray(12, '\x07'));
    EXPECT_EQ(ReadAxisConfig(store, "SitzXYAxisConfig", defaults), mine);

    // Slot held to the window's plots: a two-plot window takes its default.
    AxisConfig twoPlot = defaults;
    // Slots 0, 1, 0, 1 form the two-plot default.
    for (int s = 0; s < 4; ++s)
        twoPlot[s].Slot = std::uint8_t(s % 2);
    AxisConfig stored = twoPlot;
    stored[2].Slot = 3;
    stored[3].Slot = 200;
    ini.WriteBinary("", "Stavolin2FachAxisConfig", EncodeAxisConfig(stored));
    // With a limit of two plots, slots 3 and 200 are out of range and take the default's slots 0
    // and 1. With a limit of four, slot 3 is kept.
    const AxisConfig read = ReadAxisConfig(store, "Stavolin2FachAxisConfig", twoPlot, 2);
    EXPECT_EQ(read[2].Slot, 0);
    EXPECT_EQ(read[3].Slot, 1);
    EXPECT_EQ(ReadAxisConfig(store, "Stavolin2FachAxisConfig", twoPlot, 4)[2].Slot, 3);
}

TEST(Settings, DBFilterCriteria)
{
    const QDate today(2026, 12, 14);
    // Dates are day numbers counted from 30 December 1899, the same base as the stored values.
    const double todayDay = QDate(1899, 12, 30).daysTo(today);
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));

    // With nothing stored, every date is today's day number, the flags are off and the group array
    // is all zero.
    TDBFilter f = ReadDBFilter(store, today);
    EXPECT_EQ(f.Geb_von, todayDay);
    EXPECT_EQ(f.Geb_bis, todayDay);
    EXPECT_EQ(f.Datum_von, todayDay);
    EXPECT_EQ(f.Datum_bis, todayDay);
    EXPECT_FALSE(f.Geb_von_aktiv);
    EXPECT_EQ(f.KV, 0);
    EXPECT_EQ(f.Gruppen, (std::array<std::int32_t, 11>{}));

    Put(store, {{"DBFilter", "Geb_von", "36526"},  // 01.01.2000
                {"DBFilter", "Geb_bis", "1.5"},   // not an integer: today
                {"DBFilter", "Datum_von", "99999999"},  // no date: today
                {"DBFilter", "Datum1_aktiv", "1"},
                {"DBFilter", "Groesse_von", "160"},
                {"DBFilter", "KV", "7"},
                {"DBFilter", "Geschlecht", "2"},
                {"DBFilter", "Haendigkeit", "-1"},
                {"DBFilter", "Sehhilfe_ohne", "1"},
                {"DBFilter", "gruppe10", "17"}});
    f = ReadDBFilter(store, today);
    EXPECT_EQ(f.Geb_von, 36526);
    EXPECT_EQ(f.Geb_bis, todayDay);
    EXPECT_EQ(f.Datum_von, todayDay);
    EXPECT_TRUE(f.Datum1_Aktiv);
    EXPECT_EQ(f.Groesse_von, QString("160"));
    // KV 7 and Haendigkeit -1 both read as 0, while Geschlecht 2 is kept.
    EXPECT_EQ(f.KV, 0);
    EXPECT_EQ(f.Geschlecht, 2);
    EXPECT_EQ(f.Haendigkeit, 0);
    EXPECT_TRUE(f.Sehhilfe_ohne);
    EXPECT_EQ(f.Gruppen[10], 17);

    // Written as whole day numbers (time of day dropped) and read back.
    f.Datum_bis = 36526.75;
    f.Aufbissbehelf_ohne = true;
    // Weights are kept as text, comma included.
    f.Gewicht_bis = "80,5";
    f.Gruppen[1] = 3;
    WriteDBFilter(store, f);
    RegistryIni ini(store, kRoot);
    EXPECT_EQ(ini.ReadString("DBFilter", "Datum_bis", ""), QString("36526"));
    EXPECT_EQ(ini.ReadString("DBFilter", "Datum1_aktiv", ""), QString("1"));
    // A different today is passed here. Geb_bis still reads as the 2026 day number, because that
    // number was written rather than left missing.
    const TDBFilter back = ReadDBFilter(store, QDate(2000, 6, 1));
    EXPECT_EQ(back.Datum_bis, 36526);
    EXPECT_EQ(back.Geb_bis, todayDay);
    EXPECT_TRUE(back.Aufbissbehelf_ohne);
    EXPECT_EQ(back.Gewicht_bis, QString("80,5"));
    EXPECT_EQ(back.Gruppen[1], 3);
    EXPECT_EQ(back.Gruppen[10], 17);
}
