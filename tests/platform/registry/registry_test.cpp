/*
 * Checks the settings store end to end: values go in through RegistryIni, which names a section
 * below a root key, into the tree a RegistryStore loaded from one text file, and Flush writes the
 * collected changes back. Most tests then open a second store on the same file to see what reached
 * disk. Stores that flush one file in turn must keep each other's values. A file that fails to
 * load is reported, is left untouched by reading, and is moved aside at the next flush. Some tests
 * change file modes, the umask or the user to reach those paths.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry/registry_store.h"
#include "other_user.h"
#include "test_support.h"
#include "platform/common/child_process.h"

using t6::RegistryIni;
using t6::RegistryStore;
using t6::RegistryValue;

namespace {

// Root key for the RegistryIni objects here; a later test opens it under an all-lowercase spelling
// and expects the same values, and the default file name derived from it ends in
// Kessmar/Tremora6.reg.
const QString kRoot = QString::fromLatin1(t6::ProgramKey);

// Gives an empty array when the file cannot be opened, so a missing, an unreadable and an empty
// file all compare alike.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed ASSERT here returns only from this helper; the calling test goes on, but is already
    // marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

TEST(RegistryStore, NamesAndKeysMatchWithoutRegardToCase)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    {
        // Kept in its own scope so this store is gone before the file is opened again below.
        RegistryStore store(kRoot, file);
        RegistryIni ini(store, kRoot);
        ini.WriteString("Settings", "CheckUpdate", "1");
        ini.WriteString("settings", "checkupdate", "0");  // the same value
        ASSERT_TRUE(store.Flush());
    }
    RegistryStore store(kRoot, file);
    // Root spelled in lower case: the root, the section and the value names are all matched
    // without regard to case.
    RegistryIni lower(store, "software\\kessmar\\tremora6");
    EXPECT_EQ(lower.ReadInteger("SETTINGS", "CHECKUPDATE", 7), 0);
    EXPECT_TRUE(lower.ValueExists("Settings", "checkUpdate"));
    // One value, kept under the spelling it was first written with.
    const QByteArray text = ReadFile(file);
    // Lowering the whole file before counting means two spellings would count as two, so a single
    // match shows the second write replaced the first instead of adding a value.
    EXPECT_EQ(text.toLower().count("checkupdate"), 1);
    // The stored name keeps the first spelling, while the text is the last one written.
    EXPECT_TRUE(text.contains("\"CheckUpdate\"=\"0\""));
}

TEST(RegistryStore, TextAndBinaryValuesSurviveTheFile)
{
    t6test::TempDir dir;
    const QString file = dir.file("sub/folder/t.reg");  // folders are created
    // Quotes, backslashes, line ends, a control character, a character beyond 16 bits and
    // characters the file format itself uses, so escaping must cover each.
    const QString awkward = QStringLiteral("C:\\Daten\\\"Müller\" €\n\tZeile\r\x01 \U0001F600 ;[x]=hex:");
    QByteArray bytes;
    // Every byte value from 0 to 255 once, so the hex encoding is checked over the full range.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    {
        RegistryStore store(kRoot, file);
        RegistryIni ini(store, kRoot);
        ini.WriteString("Settings", "export_path", awkward);
        ini.WriteString("Settings", "empty", "");
        // An empty value name is a valid name of its own.
        ini.WriteString("Settings", "", "default value");
        ini.WriteString("Settings", "name with \"quotes\" = and \\", "x");
        // Empty section: the value sits directly under the root key.
        ini.WriteBinary("", "Kundendaten", bytes);
        // An empty binary value must read back as present and empty, not as missing.
        ini.WriteBinary("", "Leer", QByteArray());
        ini.WriteInteger("Settings\\StavolinXYSettings", "duration", -12);
        ini.WriteBool("Settings", "splines", true);
        ASSERT_TRUE(store.Flush());
    }
    // Group and others must not be able to read the written file.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Flush writes aside and renames; only the final file may remain in the folder.
    EXPECT_EQ(QDir(dir.file("sub/folder")).entryList(QDir::Files).size(), 1) << "no temporary file left";

    RegistryStore store(kRoot, file);
    EXPECT_FALSE(store.loadedDamaged());
    RegistryIni ini(store, kRoot);
    EXPECT_EQ(ini.ReadString("Settings", "export_path", "-"), awkward);
    EXPECT_EQ(ini.ReadString("Settings", "empty", "-"), QString(""));
    EXPECT_EQ(ini.ReadString("Settings", "", "-"), QString("default value"));
    EXPECT_EQ(ini.ReadString("Settings", "name with \"quotes\" = and \\", "-"), QString("x"));
    EXPECT_EQ(ini.ReadBinary("", "Kundendaten"), bytes);
    // Lower-case name for a value written as Leer; comparing the optional with an empty array also
    // requires it to be present.
    EXPECT_EQ(ini.ReadBinary("", "leer"), QByteArray());
    EXPECT_EQ(ini.ReadInteger("Settings\\StavolinXYSettings", "duration", 0), -12);
    EXPECT_TRUE(ini.ReadBool("Settings", "splines", false));
    // WindowSettingsKey must resolve, without regard to case, to the Settings key below the root,
    // since the subsection written above is found through it.
    RegistryIni windows(store, t6::WindowSettingsKey);
    EXPECT_EQ(windows.ReadInteger("stavolinxysettings", "DURATION", 0), -12);
}

TEST(RegistryIni, ConversionsFallBackToTheDefault)
{
    t6test::TempDir dir;
    RegistryStore store(kRoot, dir.file("t.reg"));
    RegistryIni ini(store, kRoot);
    // Surrounding spaces are trimmed, but fractions, hex and numbers beyond the int range fall
    // back to the default; 2147483647 is still accepted.
    struct Case {
        const char* text;
        int expected;  // with default 42
    } cases[] = {{"10", 10},  {"-1", -1},          {" 12 ", 12},        {"", 42},      {"abc", 42},
                 {"1.5", 42}, {"99999999999", 42}, {"2147483647", 2147483647}, {"0x10", 42}};
    // The same value is overwritten each round, so every case reads only its own text.
    for (const auto& c : cases) {
        ini.WriteString("S", "v", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "v", 42), c.expected) << c.text;
    }
    // Any nonzero integer reads as true and 0 as false.
    ini.WriteString("S", "b", "2");
    EXPECT_TRUE(ini.ReadBool("S", "b", false));
    ini.WriteString("S", "b", "0");
    EXPECT_FALSE(ini.ReadBool("S", "b", true));
    // Text that is no integer yields the default either way, as the two reads with opposite
    // defaults show.
    ini.WriteString("S", "b", "ja");
    EXPECT_TRUE(ini.ReadBool("S", "b", true));
    EXPECT_FALSE(ini.ReadBool("S", "b", false));

    // A value of the other kind is not taken over.
    ini.WriteBinary("S", "bin", QByteArray("\x01\x02", 2));
    // Binary is not converted to text or integer, and text is not read as binary; each falls back
    // as a missing value would.
    EXPECT_EQ(ini.ReadString("S", "bin", "def"), QString("def"));
    EXPECT_EQ(ini.ReadInteger("S", "bin", 5), 5);
    EXPECT_FALSE(ini.ReadBinary("S", "v").has_value());
    EXPECT_FALSE(ini.ReadBinary("S", "missing").has_value());
    // ValueExists does not care about the kind of value.
    EXPECT_TRUE(ini.ValueExists("S", "bin"));
    EXPECT_FALSE(ini.ValueExists("S", "missing"));
}

TEST(RegistryIni, EraseValueAndSection)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    {
        RegistryStore store(kRoot, file);
        RegistryIni ini(store, kRoot);
        ini.WriteString("Settings", "a", "1");
        ini.WriteString("Settings", "b", "2");
        ini.WriteString("Settings\\X", "c", "3");
        ini.WriteString("DBFilter", "KV", "1");
        ASSERT_TRUE(store.Flush());
    }
    RegistryStore store(kRoot, file);
    RegistryIni ini(store, kRoot);
    // Erasing also matches without regard to case.
    ini.EraseValue("settings", "A");
    EXPECT_FALSE(ini.ValueExists("Settings", "a"));
    // Erasing a section also removes every section below it, here Settings\X, but leaves sibling
    // sections.
    ini.EraseSection("SETTINGS");
    EXPECT_FALSE(ini.SectionExists("Settings"));
    EXPECT_FALSE(ini.SectionExists("Settings\\X"));
    EXPECT_TRUE(ini.SectionExists("DBFilter"));
    ASSERT_TRUE(store.Flush());
    // A new store shows the erasures reached the file, not just the first store's tree.
    RegistryStore again(kRoot, file);
    RegistryIni ini2(again, kRoot);
    EXPECT_FALSE(ini2.ValueExists("Settings\\X", "c"));
    EXPECT_EQ(ini2.ReadInteger("DBFilter", "KV", 0), 1);
}

// The main program and the balance test run at the same time; each reads at
// start and writes at exit. Neither may lose what only the other wrote.
TEST(RegistryStore, TwoWritersKeepEachOthersValues)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    {
        RegistryStore seed(kRoot, file);
        RegistryIni ini(seed, kRoot);
        ini.WriteString("Settings", "smoothing", "5");  // hand-set, written by nobody
        ini.WriteString("Settings", "shared", "start");
        ini.WriteString("Settings", "dropme", "x");
        ASSERT_TRUE(seed.Flush());
    }
    // Both stores load the seeded file before either writes, like two programs started together.
    RegistryStore mainProgram(kRoot, file);
    RegistryStore balanceTest(kRoot, file);
    RegistryIni m(mainProgram, kRoot);
    RegistryIni b(balanceTest, kRoot);

    m.WriteString("Settings\\StavolinXYSettings", "duration", "30");
    m.WriteString("Settings", "shared", "main");
    b.WriteBool("Settings\\StavolinSKTSettings", "Testbetrieb", true);
    b.WriteBinary("", "Kundendaten", QByteArray(144, 'k'));
    // An erase made by one store must survive a flush by the other.
    b.EraseValue("Settings", "dropme");
    // Flushed while balanceTest still holds unflushed changes; its later flush must merge with
    // what is now on disk, not replace it with its own older load.
    ASSERT_TRUE(mainProgram.Flush());
    b.WriteString("Settings", "shared", "balance");  // the later writer of a shared value wins
    ASSERT_TRUE(balanceTest.Flush());
    // The main program writes once more; what the balance test wrote stays.
    m.WriteString("Settings", "stat_threshold", "150");
    // A second flush by mainProgram must not bring back its old view: shared stays balance, dropme
    // stays erased, and the values only balanceTest wrote stay.
    ASSERT_TRUE(mainProgram.Flush());

    // After flushing, mainProgram's own tree shows the other writer's value, so a flush also takes
    // in what is on disk.
    EXPECT_EQ(m.ReadString("Settings", "shared", ""), QString("balance"));
    RegistryStore after(kRoot, file);
    RegistryIni a(after, kRoot);
    // A value no store touched survives every flush.
    EXPECT_EQ(a.ReadInteger("Settings", "smoothing", 0), 5);
    EXPECT_EQ(a.ReadInteger("Settings\\StavolinXYSettings", "duration", 0), 30);
    EXPECT_TRUE(a.ReadBool("Settings\\StavolinSKTSettings", "Testbetrieb", false));
    EXPECT_EQ(a.ReadBinary("", "Kundendaten"), QByteArray(144, 'k'));
    EXPECT_EQ(a.ReadString("Settings", "shared", ""), QString("balance"));
    EXPECT_EQ(a.ReadInteger("Settings", "stat_threshold", 0), 150);
    EXPECT_FALSE(a.ValueExists("Settings", "dropme"));
}

TEST(RegistryStore, DamagedFileGivesDefaultsAndIsKeptAside)
{
    // Each content fails to load: unparseable bytes, a missing END line, an unknown escape, a bad
    // hex digit, a value before any key, invalid UTF-8, text after END, or nothing at all.
    struct Case {
        const char* why;
        QByteArray content;
    } cases[] = {
        {"garbage", QByteArray::fromHex("000102") + " not a settings file"},
        {"truncated", "T6REG 1\n[Software\\Kessmar\\Tremora6\\Settings]\n\"smoothing\"=\"5\"\n"},
        {"cut inside a line", "T6REG 1\n[Software\\Kessmar\\Tremora6\\Settings]\n\"smoothing\"=\"5"},
        {"bad escape", "T6REG 1\n[A]\n\"x\"=\"\\q\"\nEND\n"},
        {"bad hex", "T6REG 1\n[A]\n\"x\"=hex:0g,11\nEND\n"},
        {"value before key", "T6REG 1\n\"x\"=\"1\"\nEND\n"},
        {"invalid UTF-8", "T6REG 1\n[A]\n\"x\"=\"\xff\xfe\"\nEND\n"},
        {"text after end", "T6REG 1\n[A]\nEND\n\"x\"=\"1\"\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh folder per case, so no .damaged file from an earlier case is in the way.
        t6test::TempDir dir;
        const QString file = dir.file("t.reg");
        WriteFile(file, c.content);
        // Created before the store so the message shown at load is caught.
        t6test::MessageRecorder messages;
        RegistryStore store(kRoot, file);
        EXPECT_TRUE(store.loadedDamaged());
        // Exactly one message at load, whose text must contain the word checked on the next line.
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("beschädigt")));
        RegistryIni ini(store, kRoot);
        EXPECT_EQ(ini.ReadInteger("Settings", "smoothing", 3), 3);
        EXPECT_EQ(ReadFile(file), c.content) << "never touched by reading";

        ini.WriteString("Settings", "stat_threshold", "150");
        // The flush moves the old content to .damaged unchanged, writes the new tree in its place
        // and shows a second message.
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(ReadFile(file + ".damaged"), c.content) << "kept aside unchanged";
        EXPECT_EQ(messages.messages.size(), 2u);
        // The new file loads cleanly and holds the value written since.
        RegistryStore fresh(kRoot, file);
        EXPECT_FALSE(fresh.loadedDamaged());
        EXPECT_EQ(RegistryIni(fresh, kRoot).ReadInteger("Settings", "stat_threshold", 0), 150);
    }
}

TEST(RegistryStore, FileDamagedAfterStartIsKeptAsideAtFlushWithoutReplacingOlderCopies)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    // An earlier copy already sits at the plain .damaged name and must not be replaced.
    WriteFile(file + ".damaged", "older copy");
    RegistryStore store(kRoot, file);  // no file yet: nothing damaged
    EXPECT_FALSE(store.loadedDamaged());
    WriteFile(file, "T6REG 1\n[A]\n");  // another program left a half file
    t6test::MessageRecorder messages;
    RegistryIni(store, kRoot).WriteString("Settings", "a", "1");
    // At flush the store finds a file that no longer parses and moves it aside under a name
    // starting with t.reg.damaged-, with one message.
    ASSERT_TRUE(store.Flush());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(ReadFile(file + ".damaged"), QByteArray("older copy"));
    // Exactly one such file, holding the half content.
    const QStringList aside = QDir(dir.path()).entryList({"t.reg.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile(dir.file(aside[0])), QByteArray("T6REG 1\n[A]\n"));
}

TEST(RegistryStore, UnreadableFileIsNotOverwritten)
{
    // Skipped as root, since mode 0 does not stop root from reading and the load would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    // Valid and complete, then set to mode 0, so the load fails on reading rather than parsing and
    // still counts as damaged.
    WriteFile(file, "T6REG 1\n[A]\n\"x\"=\"1\"\nEND\n");
    ::chmod(QFile::encodeName(file).constData(), 0);
    t6test::MessageRecorder messages;
    RegistryStore store(kRoot, file);
    EXPECT_TRUE(store.loadedDamaged());
    RegistryIni(store, kRoot).WriteString("Settings", "a", "1");
    // The unreadable file is moved aside, not overwritten; its content can be checked only after
    // read permission is restored.
    ASSERT_TRUE(store.Flush());
    ::chmod(QFile::encodeName(file + ".damaged").constData(), 0600);
    EXPECT_EQ(ReadFile(file + ".damaged"), QByteArray("T6REG 1\n[A]\n\"x\"=\"1\"\nEND\n"));
}

// A file or folder the user may not write: the message names that cause, and
// the file, its folder and the collected writes stay as they are. The store
// runs in a child process, as another user when the test runs as root.
TEST(RegistryStore, ReadOnlyFileOrFolderIsNamedAndLeftAlone)
{
    // True when the tests run as root and the child runs as another user; the modes below then
    // open the part not under test to everyone, since that user owns neither the file nor the
    // folder.
    const bool root = t6test::DropsToOtherUser();
    struct Case {
        const char* name;
        unsigned folderMode, fileMode;
        const char* message;
    } cases[] = {
        { "read-only file", root ? 0777u : 0755u, 0444, "keine Berechtigung, die Datei" },
        { "read-only folder", 0555, root ? 0666u : 0644u, "keine Berechtigung, im Ordner" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t6test::TempDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // The temp folder was opened to 0755 just above so the other user can pass through it.
        const QString folder = dir.file("Kessmar");
        const QString file = folder + "/Tremora6.reg";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray before("T6REG 1\n[Software\\Kessmar\\Tremora6\\Settings]\n\"a\"=\"1\"\nEND\n");
        WriteFile(file, before);
        ::chmod(QFile::encodeName(file).constData(), c.fileMode);
        ::chmod(QFile::encodeName(folder).constData(), c.folderMode);
        // With the modes set just above, the modification time is taken now to show the failed
        // write left the file untouched.
        const QDateTime modified = QFileInfo(file).lastModified();

        // Skips when the other user could not reach the writer program or the file, for instance
        // below a folder closed to others.
        T6_SKIP_UNLESS_OTHER_USER_REACHES(QStringLiteral(T6_REGISTRY_WRITER), QStringList { file });
        t6::ChildProcess writer;
        t6test::RunAsOtherUser(writer);
        writer.start(QStringLiteral(T6_REGISTRY_WRITER), { file });
        ASSERT_TRUE(writer.waitForFinished(30000));
        const QString message = QString::fromLocal8Bit(writer.readAllStandardError());
        // The writer exits 1 when Flush fails and 2 on a wrong argument count.
        EXPECT_EQ(writer.exitCode(), 1) << message.toStdString();
        // The message must name the missing permission for the file or the folder and must not
        // blame another program.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_FALSE(message.contains("anderen Programm")) << message.toStdString();

        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // The folder was made writable again just above, so the content can be read and the folder
        // cleaned up.
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(QFileInfo(file).lastModified(), modified);
        // Hidden entries are listed too, so a dot-named temporary file left behind would show.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { "Tremora6.reg" });
    }
}

// The reach test behind the skip above: a file below a folder closed to
// others is named as the reason, the same file in an open folder is not.
TEST(OtherUser, FileBelowAClosedFolderIsTheReasonToSkip)
{
    // Only as root does a child change its user; otherwise there is no other user to test with.
    if (!t6test::DropsToOtherUser())
        GTEST_SKIP() << "children change their user only when the tests run as root";
    t6test::TempDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // The temp folder is opened just above, so only the folder below decides what the other user
    // can reach.
    const QString folder = dir.file("home");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + "/file", "x");
    const QString program = QStringLiteral(T6_REGISTRY_WRITER);
    // With the folder open everything must be in reach; a build or temporary
    // folder below a folder closed to others (root's home) is the reason
    // to skip, as for the tests that use the helper.
    T6_SKIP_UNLESS_OTHER_USER_REACHES(program, QStringList { folder + "/file" });
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Closed to 0700 just above, the folder keeps the other user out, and the result names the
    // file's path.
    EXPECT_TRUE(t6test::OtherUserCannotReach(program, { folder + "/file" }).contains(folder + "/file"));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Reopened, nothing is out of reach and the result is an empty string.
    EXPECT_EQ(t6test::OtherUserCannotReach(program, { folder + "/file" }), QString());
}

TEST(RegistryStore, FileUpToTheSizeLimitIsReadLargerIsRefused)
{
    // 16 MiB; a file of exactly this size loads, one byte more counts as damaged.
    constexpr int kLimit = 16 * 1024 * 1024;
    const QByteArray head("T6REG 1\n[Software\\Kessmar\\Tremora6\\Settings]\n\"a\"=\"1\"\n");
    const QByteArray tail("END\n");
    for (const int size : { kLimit, kLimit + 1 }) {
        SCOPED_TRACE(size);
        t6test::TempDir dir;
        const QString file = dir.file("t.reg");
        // A hand-edited comment fills the file up to the size.
        const QByteArray comment = ";" + QByteArray(size - head.size() - tail.size() - 2, 'x') + "\n";
        // The comment line is ';', the filler and '\n', so 2 bytes are taken off the filler: head
        // + 1 + (size - head - tail - 2) + 1 + tail gives exactly size.
        WriteFile(file, head + comment + tail);
        ASSERT_EQ(QFileInfo(file).size(), size);
        t6test::MessageRecorder messages;
        RegistryStore store(kRoot, file);
        const bool fits = size <= kLimit;
        EXPECT_EQ(store.loadedDamaged(), !fits);
        // Above the limit nothing is read, so the value falls back to the default and one message
        // is shown.
        EXPECT_EQ(RegistryIni(store, kRoot).ReadString("Settings", "a", "-"), fits ? "1" : "-");
        EXPECT_EQ(messages.messages.size(), fits ? 0u : 1u);
    }
}

TEST(RegistryStore, FolderInPlaceOfTheFileIsMovedAsideWhole)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    // A folder, with a file in it, where the settings file should be.
    ASSERT_TRUE(QDir().mkpath(file));
    WriteFile(file + "/inside", "kept");
    t6test::MessageRecorder messages;
    RegistryStore store(kRoot, file);
    EXPECT_TRUE(store.loadedDamaged());
    RegistryIni(store, kRoot).WriteString("Settings", "a", "1");
    ASSERT_TRUE(store.Flush());
    // The whole folder with its content is moved to .damaged, and a regular file is written in its
    // place.
    EXPECT_EQ(ReadFile(file + ".damaged/inside"), QByteArray("kept"));
    EXPECT_EQ(RegistryIni(store, kRoot).ReadString("Settings", "a", ""), QString("1"));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST(RegistryStore, FailedFlushKeepsTheWritesAndSaysSo)
{
    t6test::TempDir dir;
    // A regular file where the settings folder must be created, so creating the folder fails at
    // flush.
    WriteFile(dir.file("blocker"), "a file where the folder should be");
    const QString file = dir.file("blocker/t.reg");
    RegistryStore store(kRoot, file);
    RegistryIni ini(store, kRoot);
    ini.WriteString("Settings", "a", "1");
    // Made after the writes, so only the flush message is counted.
    t6test::MessageRecorder messages;
    EXPECT_FALSE(store.Flush());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Error);
    // The writes stay pending and readable, so a later flush can still save them.
    EXPECT_TRUE(store.HasPendingWrites());
    EXPECT_EQ(ini.ReadString("Settings", "a", ""), QString("1"));
}

TEST(RegistryStore, DefaultFileFollowsTheConfigFolderVariable)
{
    t6test::TempDir dir;
    // Points the config folder at the temp folder for this scope only.
    const t6test::ScopedEnv config("TREMORA_CONFIG_DIR", dir.path().toLocal8Bit());
    // The first key component is left out, the middle ones become folders and the last one becomes
    // the file name with .reg.
    EXPECT_EQ(t6::DefaultRegistryFile(kRoot), dir.path() + "/Kessmar/Tremora6.reg");
    // Path-unsafe parts are replaced: .. becomes __ and a slash inside a component becomes an
    // underscore, so the file stays below the config folder.
    EXPECT_EQ(t6::DefaultRegistryFile("Software\\..\\x/y"), dir.path() + "/__/x_y.reg");
}

// A configured settings folder that does not exist yet is made private to
// the user like the folders below it, even under a umask that keeps nothing
// back.
TEST(RegistryStore, MissingConfigFolderIsCreatedPrivateUnderOpenUmask)
{
    t6test::TempDir dir;
    const QString base = dir.file("not/there");
    {
        const t6test::ScopedEnv config("TREMORA_CONFIG_DIR", QFile::encodeName(base));
        // With umask 0, new folders would be open to all unless the store sets their mode itself;
        // the old mask is restored after the store is gone.
        const mode_t oldMask = ::umask(0);
        {
            // With no file given, the store uses the default file below TREMORA_CONFIG_DIR.
            RegistryStore store(kRoot);
            RegistryIni(store, kRoot).WriteString("Settings", "a", "1");
            EXPECT_TRUE(store.Flush());
        }
        ::umask(oldMask);
    }
    // Every created level, including the configured folder and the one above it, must be 0700.
    for (const QString& folder : { dir.file("not"), base, base + "/Kessmar" }) {
        SCOPED_TRACE(folder.toStdString());
        struct stat st {};
        // lstat, so a symbolic link in place of a folder would not pass.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask keeps the setuid, setgid and sticky bits in the comparison too.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    EXPECT_TRUE(QFileInfo::exists(base + "/Kessmar/Tremora6.reg"));
}

TEST(RegistryText, FormatIsReadableAndStrict)
{
    // Built and formatted in memory, with no file or store involved.
    t6::RegistryTree tree;
    tree.setValue("Software\\Kessmar\\Tremora6", "Kundendaten", RegistryValue::Binary(QByteArray("\x00\x41\xff", 3)));
    tree.setValue("Software\\Kessmar\\Tremora6\\Settings", "smoothing", RegistryValue::Text("3"));
    const QByteArray text = t6::FormatRegistryText(tree);
    // Header line, each key in brackets followed by its values, binary as comma-separated hex
    // bytes, text quoted, and a closing END line.
    EXPECT_EQ(text, QByteArray("T6REG 1\n"
                               "[Software\\Kessmar\\Tremora6]\n"
                               "\"Kundendaten\"=hex:00,41,ff\n"
                               "[Software\\Kessmar\\Tremora6\\Settings]\n"
                               "\"smoothing\"=\"3\"\n"
                               "END\n"));
    auto back = t6::ParseRegistryText(text);
    ASSERT_TRUE(back.has_value());
    // Parsing and formatting again gives the same bytes.
    EXPECT_EQ(t6::FormatRegistryText(*back), text);
    // CR LF line ends and comments from a hand edit are accepted.
    QByteArray edited = text;
    edited.replace("\n", "\r\n").replace("END", "; edited by hand\r\nEND");
    back = t6::ParseRegistryText(edited);
    ASSERT_TRUE(back.has_value());
    // Formatting the parsed edit gives the plain text again: neither the CRs nor the comment are
    // kept.
    EXPECT_EQ(t6::FormatRegistryText(*back), text);
}
