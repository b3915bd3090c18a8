// The cabinet layer against the independent tools: archives we write are
// read by cabextract, archives gcab writes are read by us, and a member is
// always extracted under the name the caller gives, whatever the archive
// calls it.
#include <gtest/gtest.h>

#include "platform/common/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/resource.h>
#include <sys/stat.h>

#include <zlib.h>
#include <csignal>

#include <chrono>
#include <thread>

#include "platform/cabinet/cabinet.h"
#include "platform/cabinet/member_stream.h"
#include "platform/common/threads.h"
#include "test_support.h"

#include <functional>
#include <memory>
#include "platform/common/child_process.h"

using t6::cab::CabinetError;
using t6::cab::MemberStream;
using t6::cab::UnsupportedCabinet;

namespace {

// Exercises the cabinet writer, lister and extractor and the streaming MemberStream reader,
// checked against cabextract, gcab and byte-edited archives. The first tests write archives with
// WriteSingleMemberCabinet and check listing, extraction, file modes and member-name handling, and
// that failures leave existing files untouched. The helpers after them read and patch
// little-endian fields at fixed cabinet offsets. With them a test can build a chained-MSZIP
// archive from scratch, insert reserved areas, swap file entries or damage single fields. The
// MemberStream tests read members in pieces and compare the bytes with ExtractFirstMember or the
// source. They also use process-wide test hooks to refuse thread starts or slow unpacking, and
// reset those hooks before finishing.
QByteArray Content(int size)
{
    // Half compressible text, half noise, so that MSZIP blocks of both
    // kinds are written.
    QByteArray b;
    b.reserve(size);
    // A fixed seed makes the noise half identical on every run, so failures can be reproduced.
    QRandomGenerator rng(42);
    while (b.size() < size / 2)
        b += "Patient Müller, Messung 100, Stavolin 515; ";
    // The text loop may overshoot half by up to one sentence; the noise fills up to size and the
    // truncate below cuts any excess.
    while (b.size() < size)
        b.append(char(rng.generate() & 0xff));
    b.truncate(size);
    return b;
}

// ASSERT_TRUE inside a void helper ends only this helper on failure; the calling test carries on
// and fails later on the missing content.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits at most 60000 ms for the tool; only standard output is returned, standard error is
// dropped.
QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    t6::ChildProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

unsigned Mode(const QString& path)
{
    // Zero-initialised, so a failed stat yields mode 0 instead of garbage, and the mode check
    // fails visibly.
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    // Masks to the permission, setuid, setgid and sticky bits, dropping the file-type bits so 0660
    // can be compared directly.
    return st.st_mode & 07777;
}

QStringList Entries(const QString& dir)
{
    // Hidden and system entries are included so that leftover temporary files with a leading dot
    // are also counted.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

TEST(Cabinet, WrittenArchiveIsReadByCabextractAndByUs)
{
    t6test::TempDir tmp;
    // With 32768-byte blocks, 3 * 32768 + 17 = 98321 bytes gives three full blocks and a final
    // block of 17 bytes.
    const QByteArray data = Content(3 * 32768 + 17); // several data blocks, a short last one
    WriteFile(tmp.file("work.gbk"), data);
    const QString archive = tmp.file("sicherung.bkp");

    // Keeps only the latest progress value; the test just needs the callback to have reported some
    // progress.
    std::int64_t lastDone = 0;
    t6::cab::WriteSingleMemberCabinet(
        archive, tmp.file("work.gbk"), "Tremora.gbk", [&](std::int64_t done, std::int64_t) { lastDone = done; });

    EXPECT_TRUE(t6::cab::IsCabinetFile(archive));
    EXPECT_EQ(Mode(archive), 0660u);
    EXPECT_GT(lastDone, 0);
    EXPECT_EQ(t6::cab::ListMembers(archive), QStringList { "Tremora.gbk" });
    int code = -1;
    // cabextract -l only lists the contents; its exit code and summary line show that it accepted
    // the header and file entries.
    const QString listing = RunTool("cabextract", { "-l", archive }, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(listing.contains("Tremora.gbk")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("All done, no errors")) << listing.toStdString();
    t6::ChildProcess pipe;
    // -p writes the extracted member to standard output, which is then compared byte for byte with
    // the source.
    pipe.start("cabextract", { "-p", archive });
    pipe.waitForFinished(60000);
    EXPECT_EQ(pipe.readAllStandardOutput(), data);

    t6::cab::ExtractFirstMember(archive, tmp.file("zurueck.gbk"));
    EXPECT_EQ(ReadFile(tmp.file("zurueck.gbk")), data);
    // The extracted file must get the same 0660 permissions as the archive.
    EXPECT_EQ(Mode(tmp.file("zurueck.gbk")), 0660u);
    // No temporary files or folders are left behind.
    EXPECT_EQ(Entries(tmp.path()), (QStringList { "sicherung.bkp", "work.gbk", "zurueck.gbk" }));
}

TEST(Cabinet, MemberNamesFromTheArchiveNeverBecomePaths)
{
    t6test::TempDir tmp;
    // DB stands for the target folder; the decoy Tremora.gdb sits one level above it, where
    // "../Tremora.gdb" would land.
    QDir(tmp.path()).mkpath("DB");
    const QString db = tmp.file("DB");
    WriteFile(tmp.file("Tremora.gdb"), "die echte Datenbank");
    WriteFile(tmp.file("payload"), "aus dem Archiv");
    for (const QString& name : { QStringLiteral("../Tremora.gdb"), QStringLiteral("/tmp/x/Tremora.gdb"),
             QStringLiteral("..\\..\\Tremora.gdb"), QStringLiteral("sub/dir/a.gbk") }) {
        SCOPED_TRACE(name.toStdString());
        // The same archive path is overwritten in every iteration.
        const QString archive = tmp.file("boese.bkp");
        t6::cab::WriteSingleMemberCabinet(archive, tmp.file("payload"), name);
        // The listing shows the stored name with forward slashes turned into backslashes, for
        // example "sub/dir/a.gbk" lists as "sub\dir\a.gbk"; backslash names are unchanged.
        EXPECT_EQ(t6::cab::ListMembers(archive).value(0).toStdString(), QString(name).replace("/", "\\").toStdString());
        EXPECT_FALSE(t6::cab::IsPlainMemberName(name));

        // The target path is the caller's, so whatever the stored name says, the bytes must land
        // in DB/Tremora.gbk.
        t6::cab::ExtractFirstMember(archive, db + "/Tremora.gbk");
        EXPECT_EQ(ReadFile(db + "/Tremora.gbk"), "aus dem Archiv");
        // The decoy keeps its content, so no name with "..", a leading slash or backslashes made
        // the extraction write outside DB.
        EXPECT_EQ(ReadFile(tmp.file("Tremora.gdb")), "die echte Datenbank");
        // No subfolders such as sub/dir were created inside DB.
        EXPECT_EQ(Entries(db), QStringList { "Tremora.gbk" });
    }
    EXPECT_TRUE(t6::cab::IsPlainMemberName("Tremora.gbk"));
    // ".." has no separator but is still refused as a plain name.
    EXPECT_FALSE(t6::cab::IsPlainMemberName(".."));
}

TEST(Cabinet, OnlyTheFirstMemberOfAForeignArchiveIsExtracted)
{
    t6test::TempDir tmp;
    QDir(tmp.path()).mkpath("src");
    WriteFile(tmp.file("src/erste.gbk"), "erste");
    WriteFile(tmp.file("src/zweite.gbk"), "zweite");
    t6::ChildProcess gcab;
    // Running gcab inside src stores the bare member names, without a folder part.
    gcab.setWorkingDirectory(tmp.file("src"));
    // -c creates an archive and -z compresses it; the two members lie in the order given.
    gcab.start("gcab", { "-c", "-z", tmp.file("zwei.cab"), "erste.gbk", "zweite.gbk" });
    ASSERT_TRUE(gcab.waitForFinished(60000));
    ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();

    EXPECT_EQ(t6::cab::ListMembers(tmp.file("zwei.cab")), (QStringList { "erste.gbk", "zweite.gbk" }));
    t6::cab::ExtractFirstMember(tmp.file("zwei.cab"), tmp.file("ziel.gbk"));
    EXPECT_EQ(ReadFile(tmp.file("ziel.gbk")), "erste");
    // The second member must not be written beside the target.
    EXPECT_FALSE(QFileInfo::exists(tmp.file("zweite.gbk")));
}

TEST(Cabinet, FailuresLeaveExistingFilesAsTheyWere)
{
    t6test::TempDir tmp;
    WriteFile(tmp.file("alt.bkp"), "altes Archiv");
    // A missing source: the old archive stays, no temporary file remains.
    EXPECT_THROW(
        t6::cab::WriteSingleMemberCabinet(tmp.file("alt.bkp"), tmp.file("fehlt.gbk"), "Tremora.gbk"), CabinetError);
    // The failed write left the previous archive's content exactly as it was.
    EXPECT_EQ(ReadFile(tmp.file("alt.bkp")), "altes Archiv");

    // A damaged archive: the target keeps its content.
    WriteFile(tmp.file("work.gbk"), Content(200000));
    t6::cab::WriteSingleMemberCabinet(tmp.file("gut.bkp"), tmp.file("work.gbk"), "Tremora.gbk");
    QByteArray damaged = ReadFile(tmp.file("gut.bkp"));
    // Cutting the archive in half leaves a valid header whose data runs past the end of the file.
    damaged.truncate(damaged.size() / 2);
    WriteFile(tmp.file("kaputt.bkp"), damaged);
    WriteFile(tmp.file("ziel.gbk"), "bleibt");
    EXPECT_THROW(t6::cab::ExtractFirstMember(tmp.file("kaputt.bkp"), tmp.file("ziel.gbk")), CabinetError);
    EXPECT_EQ(ReadFile(tmp.file("ziel.gbk")), "bleibt");
    // The exact listing shows that neither failure left a temporary file behind, and that no
    // fehlt.gbk was created.
    EXPECT_EQ(Entries(tmp.path()), (QStringList { "alt.bkp", "gut.bkp", "kaputt.bkp", "work.gbk", "ziel.gbk" }));
}

TEST(Cabinet, RecognisesCabinetFilesByTheirHeader)
{
    t6test::TempDir tmp;
    WriteFile(tmp.file("src.gbk"), "x");
    t6::cab::WriteSingleMemberCabinet(tmp.file("echt.bkp"), tmp.file("src.gbk"), "Tremora.gbk");
    WriteFile(tmp.file("leer.bkp"), "");
    WriteFile(tmp.file("text.bkp"), "Dies ist keine Sicherung, nur ein Text mit genug Zeichen.");
    // A file that starts with the signature but is far shorter than the 36-byte header must not
    // count as a cabinet.
    WriteFile(tmp.file("kurz.bkp"), "MSCF\0\0\0\0");
    // A folder with a .bkp name must be rejected as well; fehlt.bkp is never created at all.
    QDir(tmp.path()).mkpath("ordner.bkp");
    const struct {
        const char* name;
        bool cabinet;
    } cases[] = { { "echt.bkp", true }, { "fehlt.bkp", false }, { "leer.bkp", false }, { "text.bkp", false },
        { "kurz.bkp", false }, { "ordner.bkp", false } };
    for (const auto& c : cases)
        EXPECT_EQ(t6::cab::IsCabinetFile(tmp.file(c.name)), c.cabinet) << c.name;
    // Unlike IsCabinetFile, which answers false, ListMembers reports a non-cabinet by throwing.
    EXPECT_THROW(t6::cab::ListMembers(tmp.file("text.bkp")), CabinetError);
}

namespace {

QByteArray Random(int size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    // The seed makes each call repeatable, and different seeds give different contents within one
    // test.
    QRandomGenerator rng(seed);
    for (char& c : b)
        c = char(rng.generate() & 0xff);
    return b;
}

QByteArray Compressible(int size)
{
    QByteArray b;
    // The last line may run past size before the truncate; the extra 64 bytes of capacity cover
    // that overshoot.
    b.reserve(size + 64);
    for (int i = 0; b.size() < size; ++i)
        b += "Messung " + QByteArray::number(i % 977) + ": Tremor 4,2 Hz, Amplitude " + QByteArray::number(i % 31)
            + "\n";
    b.truncate(size);
    return b;
}

// The whole member read through a stream in pieces of `piece` bytes.
QByteArray ReadStream(MemberStream& stream, std::int64_t piece)
{
    QByteArray all;
    QByteArray buf(int(piece), Qt::Uninitialized);
    // A read of 0 bytes marks the end of the member; piece must fit in an int because it sizes the
    // buffer.
    while (const std::int64_t n = stream.read(buf.data(), piece))
        all.append(buf.constData(), int(n));
    return all;
}

// Packs the files (name, content) with the gcab tool, compressed or not.
void Gcab(const QString& archive, const QList<QPair<QString, QByteArray>>& files, bool compress)
{
    t6test::TempDir src;
    // "-cz" combines create and compress; "-c" alone stores the data uncompressed.
    QStringList args { compress ? "-cz" : "-c", archive };
    for (const auto& f : files) {
        WriteFile(src.file(f.first), f.second);
        args << f.first;
    }
    t6::ChildProcess gcab;
    // The files are written to a fresh temporary folder that is also the working folder, so gcab
    // records only the bare names.
    gcab.setWorkingDirectory(src.path());
    gcab.start("gcab", args);
    ASSERT_TRUE(gcab.waitForFinished(60000));
    ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();
}

quint32 Get32(const QByteArray& b, int at)
{
    // Each byte goes through unsigned char so that bytes of 0x80 and above are not sign-extended
    // into the upper bits.
    const auto u = [&b](int i) { return quint32(static_cast<unsigned char>(b[i])); };
    // Little-endian: bytes 10 00 01 00 give 0x00010010 = 65552.
    return u(at) | (u(at + 1) << 8) | (u(at + 2) << 16) | (u(at + 3) << 24);
}

quint16 Get16(const QByteArray& b, int at)
{
    // Reads four bytes and keeps the low two, so at + 3 must still lie inside b.
    return quint16(Get32(b, at) & 0xffff);
}

void Put32(QByteArray& b, int at, quint32 v)
{
    // Writes the value little-endian; all four positions must already exist in b.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

void Put16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

// Where things are in a cabinet with one folder and no reserved areas.
struct Layout {
    // Taken from the header's file-entry offset at 16.
    int firstFile; // CFFILE entry of the first member
    // Fixed at 36, directly after the header, because there are no reserved areas and no previous
    // or next cabinet names.
    int folder; // its CFFOLDER entry
    int firstBlock; // first CFDATA block
    int secondBlock;
};

Layout LayoutOf(const QByteArray& cab)
{
    Layout l {};
    l.folder = 36;
    l.firstFile = int(Get32(cab, 16));
    l.firstBlock = int(Get32(cab, l.folder));
    // The next block follows the 8-byte block header and the packed size stored at +4; for
    // example, a first block at 100 with 12000 packed bytes gives 12108.
    l.secondBlock = l.firstBlock + 8 + Get16(cab, l.firstBlock + 4);
    return l;
}

// The archive rebuilt with reserved areas of the given sizes in the header,
// each folder entry and each data block (the checksums stay valid: they do
// not cover the reserved areas).
QByteArray WithReserve(const QByteArray& cab, int header, int folder, int data)
{
    // Field 26 holds the folder count and field 16 the offset of the file entries.
    const int folders = Get16(cab, 26);
    const int files = int(Get32(cab, 16));
    QByteArray out = cab.left(36);
    // Flag 0x0004 marks the reserve fields as present, leaving the other flags as they were.
    Put16(out, 30, quint16(Get16(cab, 30) | 0x0004));
    // Room for the reserve sizes: a 16-bit header size at 36, then one byte each for the folder
    // and data reserves at 38 and 39, so those two stay within 0 to 255.
    out += QByteArray(4, '\0');
    Put16(out, 36, quint16(header));
    out[38] = char(folder);
    out[39] = char(data);
    out += QByteArray(header, 'h');
    // Everything behind the header moves by the 4 size bytes plus the header reserve.
    const int shiftHeader = 4 + header;
    QList<int> folderEntries;
    for (int i = 0; i < folders; ++i) {
        folderEntries << out.size();
        // The source entries are read at 36 + 8 * i, so the input must have no reserve of its own.
        out += cab.mid(36 + 8 * i, 8);
        out += QByteArray(folder, 'f');
    }
    const int firstBlock = int(Get32(cab, 36));
    // File entries move by the header shift plus one folder reserve per folder; with header 20,
    // folder 3 and one folder that is 24 + 3 = 27.
    Put32(out, 16, quint32(files + shiftHeader + folders * folder));
    // File entries and names are copied unchanged, since their offsets count within the unpacked
    // folder, not within the archive file.
    out += cab.mid(files, firstBlock - files);
    // Blocks of all folders, in file order, each with its reserved area.
    QMap<int, int> moved; // old block offset -> new
    // Walks the blocks by their packed sizes up to the end of the file, so the blocks must be
    // contiguous and nothing may follow them.
    for (int at = firstBlock; at < cab.size();) {
        moved[at] = out.size();
        const int packed = Get16(cab, at + 4);
        // The data reserve goes between each 8-byte block header and its packed bytes.
        out += cab.mid(at, 8) + QByteArray(data, 'd') + cab.mid(at + 8, packed);
        at += 8 + packed;
    }
    for (int i = 0; i < folders; ++i)
        Put32(out, folderEntries[i], quint32(moved.value(int(Get32(cab, 36 + 8 * i)))));
    // The total size at 8 must match the rebuilt archive.
    Put32(out, 8, quint32(out.size()));
    return out;
}

// An MSZIP cabinet with one member whose blocks refer back to the blocks
// before them (libgcab starts every block afresh; other makers do not):
// each block is deflated with the 32 KB before it as its dictionary. No
// checksums.
QByteArray ChainedMszip(const QByteArray& data)
{
    QByteArray blocks;
    int count = 0;
    // count ends as the number of 32768-byte blocks, the last of them possibly shorter.
    for (int at = 0; at < data.size(); at += 32768, ++count) {
        const int n = std::min(32768, int(data.size()) - at);
        z_stream zs {};
        // Negative window bits give raw deflate without a zlib wrapper, since MSZIP supplies its
        // own "CK" prefix.
        deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // Up to 32 KB of the data just before this block serves as the dictionary; the first block
        // has none and stands alone.
        const int history = std::min(at, 32768);
        if (history > 0)
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(data.constData() + at - history), uInt(history));
        // deflateBound plus slack is enough for a single Z_FINISH call to finish the whole block.
        QByteArray packed(int(deflateBound(&zs, uLong(n))) + 16, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + at));
        zs.avail_in = uInt(n);
        zs.next_out = reinterpret_cast<Bytef*>(packed.data());
        zs.avail_out = uInt(packed.size());
        deflate(&zs, Z_FINISH);
        packed.truncate(int(zs.total_out));
        deflateEnd(&zs);
        QByteArray head(8, '\0');
        // The packed size counts the two "CK" bytes; the checksum field at 0 stays zero.
        Put16(head, 4, quint16(packed.size() + 2));
        Put16(head, 6, quint16(n));
        blocks += head + "CK" + packed;
    }
    // The name keeps its terminating NUL, giving 12 bytes.
    const QByteArray name("Tremora.gbk\0", 12);
    // 36-byte header, one 8-byte folder entry and the 16 fixed bytes of one file entry: 60 bytes.
    QByteArray cab(36 + 8 + 16, '\0');
    cab.replace(0, 4, "MSCF");
    // The file entry starts at 44, right after the single folder entry.
    Put32(cab, 16, 44); // file entries
    // Version bytes: minor 3, major 1.
    cab[24] = 3;
    cab[25] = 1;
    Put16(cab, 26, 1); // folders
    Put16(cab, 28, 1); // files
    // Blocks start after the 60 fixed bytes and the 12-byte name, at 72.
    Put32(cab, 36, quint32(cab.size() + name.size())); // first data block
    Put16(cab, 40, quint16(count));
    Put16(cab, 42, 1); // MSZIP
    // The member's size is the first field of its file entry; its folder offset and folder index
    // stay 0, so it starts at the start of folder 0.
    Put32(cab, 44, quint32(data.size()));
    cab += name + blocks;
    Put32(cab, 8, quint32(cab.size()));
    return cab;
}

} // namespace

TEST(MemberStream, BlocksThatReferToTheBlocksBeforeThemUnpackAlike)
{
    t6test::TempDir tmp;
    // Text, then noise, then text again: 3445728 bytes, or 106 blocks, so later blocks reach back
    // across the noise.
    const QByteArray data = Compressible(3 << 20) + Random(100000, 5) + Compressible(200000);
    const QByteArray cab = ChainedMszip(data);
    WriteFile(tmp.file("verkettet.cab"), cab);
    // The fixture refers back: its second block does not unpack alone.
    const Layout at = LayoutOf(cab);
    z_stream zs {};
    inflateInit2(&zs, -MAX_WBITS);
    QByteArray out(32768, '\0');
    // Skips the 8-byte block header and the two "CK" bytes.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(cab.constData() + at.secondBlock + 10));
    zs.avail_in = uInt(Get16(cab, at.secondBlock + 4) - 2);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    // Without the previous block as its dictionary, back-references cannot be resolved, so inflate
    // never reaches the stream end.
    EXPECT_NE(inflate(&zs, Z_FINISH), Z_STREAM_END);
    inflateEnd(&zs);
    // The fixture is a cabinet as other tools read it.
    t6::ChildProcess pipe;
    pipe.start("cabextract", { "-p", tmp.file("verkettet.cab") });
    pipe.waitForFinished(60000);
    // Fatal, because the rest of the test means nothing if cabextract disagrees with the fixture.
    ASSERT_TRUE(pipe.readAllStandardOutput() == data);

    MemberStream stream(tmp.file("verkettet.cab"));
    EXPECT_TRUE(ReadStream(stream, 65536) == data);
}

// The system refuses threads: without the unpacking thread the stream says
// so in German (the archive is not blamed); without the helpers that inflate beside it the
// member comes out whole all the same. Neither aborts nor hangs.
TEST(MemberStream, ThreadsTheSystemRefusesGiveAGermanErrorOrFewerHelpers)
{
    t6test::TempDir tmp;
    const QByteArray data = Compressible(9 << 20) + Random(300000, 4);
    WriteFile(tmp.file("quelle"), data);
    const QString archive = tmp.file("sicherung.bkp");
    t6::cab::WriteSingleMemberCabinet(archive, tmp.file("quelle"), "Tremora.gbk");

    // The hook is process-wide state; with this setting the constructor itself must throw
    // ThreadNotStarted.
    t6::FailThreadStartsForTests(1);
    try {
        MemberStream stream(archive);
        // Reached only if the stream was built despite the refused thread.
        ADD_FAILURE() << "a stream without its thread";
    } catch (const t6::ThreadNotStarted& e) {
        EXPECT_TRUE(e.text().startsWith("Der Rechner kann keinen weiteren Thread starten")) << e.what();
    }
    // This setting must still let the stream open, and the whole member must come out.
    t6::FailThreadStartsForTests(100, 1);
    {
        MemberStream stream(archive);
        EXPECT_TRUE(ReadStream(stream, 65536) == data);
    }
    // Reset before leaving so that later tests start their threads normally.
    t6::FailThreadStartsForTests(0);
}

// wait() says when a read would not wait: never before the unpacking has
// handed on a chunk, always at the end.
TEST(MemberStream, WaitReturnsOnceAReadWouldNotWait)
{
    t6test::TempDir tmp;
    const QByteArray data = Compressible(6 << 20);
    WriteFile(tmp.file("quelle"), data);
    const QString archive = tmp.file("sicherung.bkp");
    t6::cab::WriteSingleMemberCabinet(archive, tmp.file("quelle"), "Tremora.gbk");
    // With the unpacking slowed, no chunk can be ready within the short wait below.
    t6::cab::SlowUnpackingForTests(60000);
    {
        MemberStream stream(archive);
        EXPECT_FALSE(stream.wait(20));
        // Normal speed is restored before the stream is destroyed, and before the second stream
        // below is opened.
        t6::cab::SlowUnpackingForTests(0);
    } // the slowed thread is stopped, not waited out
    MemberStream stream(archive);
    QByteArray got;
    QByteArray piece(1 << 20, '\0');
    for (;;) {
        // Spins until wait says a read will not block; the read after it then returns data or 0 at
        // the end.
        while (!stream.wait(50)) {
        }
        const std::int64_t n = stream.read(piece.data(), piece.size());
        if (n == 0)
            break;
        got += piece.left(int(n));
    }
    EXPECT_TRUE(got == data);
    // At the end, wait must answer true at once, even with a timeout of 0.
    EXPECT_TRUE(stream.wait(0));
}

TEST(MemberStream, DeliversExactlyTheBytesTheExtractionWrites)
{
    t6test::TempDir tmp;
    // Sizes around the 32768-byte block edge, plus large noise and large text, so that stored and
    // deflated blocks both occur.
    const QList<QPair<const char*, QByteArray>> contents { { "leer", {} }, { "ein Byte", "x" },
        { "ein Block", Random(32768, 1) }, { "ein Block und ein Byte", Random(32769, 2) },
        { "3 MB Rauschen", Random(3 << 20, 3) }, { "3 MB Text", Compressible(3 << 20) } };
    // A second member after the first means that the first member does not fill the gcab folder
    // alone.
    const QByteArray second = Compressible(70000);
    int n = 0;
    for (const auto& [label, data] : contents) {
        WriteFile(tmp.file("quelle"), data);
        const QString ours = tmp.file(QString("eigen%1.bkp").arg(n));
        t6::cab::WriteSingleMemberCabinet(ours, tmp.file("quelle"), "Tremora.gbk");
        const QString zipped = tmp.file(QString("gcab%1.cab").arg(n));
        Gcab(zipped, { { "erste.gbk", data }, { "zweite.gbk", second } }, true);
        const QString plain = tmp.file(QString("gcab-ohne%1.cab").arg(n));
        Gcab(plain, { { "erste.gbk", data }, { "zweite.gbk", second } }, false);
        ++n;
        // Our own archive, gcab compressed and gcab stored, each checked against the extractor's
        // output.
        for (const QString& archive : { ours, zipped, plain }) {
            SCOPED_TRACE(std::string(label) + " in " + archive.toStdString());
            t6::cab::ExtractFirstMember(archive, tmp.file("ziel"));
            const QByteArray extracted = ReadFile(tmp.file("ziel"));
            ASSERT_EQ(extracted, data);
            // 7 does not divide 32768, so reads of 7 bytes straddle block boundaries.
            for (const std::int64_t piece : { 1, 7, 65536 }) {
                // The 32769-byte member still gets byte-by-byte reads; 3 MB byte by byte would be
                // too slow.
                if (piece == 1 && data.size() > 40000)
                    continue; // byte by byte only where it stays quick
                MemberStream stream(archive);
                // The size is known before any read.
                EXPECT_EQ(stream.size(), data.size());
                EXPECT_TRUE(ReadStream(stream, piece) == extracted) << "piece " << piece;
                char c;
                EXPECT_EQ(stream.read(&c, 1), 0); // stays at the end
            }
        }
    }
}

TEST(MemberStream, ReadsMembersInsideTheFolderAndReservedAreas)
{
    t6test::TempDir tmp;
    // 40000 bytes run past the first block, so the second member starts inside the folder's second
    // block.
    const QByteArray first = Random(40000, 7);
    const QByteArray second = Compressible(90000) + Random(5000, 8);
    Gcab(tmp.file("zwei.cab"), { { "a.gbk", first }, { "b.gbk", second } }, true);
    const QByteArray cab = ReadFile(tmp.file("zwei.cab"));

    // The file entries swapped: the first member now starts in the middle
    // of the folder's second block.
    const int files = int(Get32(cab, 16));
    // A file entry is 16 fixed bytes, the name and its NUL; for "a.gbk" that is 16 + 5 + 1 = 22.
    const int entryA = 16 + int(qstrlen(cab.constData() + files + 16)) + 1;
    const int firstBlock = int(Get32(cab, 36));
    // Header and folder, then b's entry, then a's entry, then the blocks; the total length is
    // unchanged, so no offset needs fixing.
    QByteArray swapped = cab.left(files) + cab.mid(files + entryA, firstBlock - files - entryA) + cab.mid(files, entryA)
        + cab.mid(firstBlock);
    WriteFile(tmp.file("getauscht.cab"), swapped);
    EXPECT_EQ(t6::cab::ListMembers(tmp.file("getauscht.cab")).value(0), "b.gbk");

    // Moderate reserves on the normal order; the swapped copy gets the largest one-byte folder and
    // data reserves.
    WriteFile(tmp.file("reserve.cab"), WithReserve(cab, 20, 3, 5));
    WriteFile(tmp.file("reserve-getauscht.cab"), WithReserve(swapped, 1, 255, 255));

    const struct {
        const char* name;
        QByteArray member;
    } cases[] = { { "getauscht.cab", second }, { "reserve.cab", first }, { "reserve-getauscht.cab", second } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemberStream stream(tmp.file(c.name));
        EXPECT_TRUE(ReadStream(stream, 4096) == c.member);
    }
}

TEST(MemberStream, ReportsProgressFromTheReadingSide)
{
    t6test::TempDir tmp;
    const QByteArray data = Compressible(10 << 20);
    WriteFile(tmp.file("quelle"), data);
    t6::cab::WriteSingleMemberCabinet(tmp.file("a.bkp"), tmp.file("quelle"), "Tremora.gbk");
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    // The test thread is the only one calling read.
    const auto reader = std::this_thread::get_id();
    bool onReader = true;
    MemberStream stream(tmp.file("a.bkp"), [&](std::int64_t done, std::int64_t total) {
        calls.emplace_back(done, total);
        // Stays true only if every callback ran on the reading thread, never on the unpacking
        // thread.
        onReader = onReader && std::this_thread::get_id() == reader;
    });
    EXPECT_TRUE(ReadStream(stream, 1000) == data);
    EXPECT_TRUE(onReader);
    ASSERT_FALSE(calls.empty());
    // At most ten calls for 10 MB read in 1000-byte pieces.
    EXPECT_LE(calls.size(), 10u); // every few MB, not for every read
    // The last report is the whole member: done equals total equals the member size.
    EXPECT_EQ(calls.back(), std::make_pair(std::int64_t(data.size()), std::int64_t(data.size())));
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first);
}

TEST(MemberStream, DamagedArchivesFailWithAGermanTextAfterOnlyCorrectBytes)
{
    t6test::TempDir tmp;
    const QByteArray data = Compressible(100000) + Random(100000, 9);
    WriteFile(tmp.file("quelle"), data);
    t6::cab::WriteSingleMemberCabinet(tmp.file("echt.bkp"), tmp.file("quelle"), "Tremora.gbk");
    const QByteArray genuine = ReadFile(tmp.file("echt.bkp"));
    const Layout at = LayoutOf(genuine);
    // Type 1 at folder + 6 is MSZIP, which the damage cases below rely on.
    ASSERT_EQ(Get16(genuine, at.folder + 6), 1); // MSZIP
    ASSERT_NE(Get32(genuine, at.firstBlock), 0u); // with checksums

    // Whether a damage case must be noticed while opening, or only once reading reaches it.
    enum When { Opening, Reading };
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        When when;
        bool unsupported;
    } cases[] = {
        { "Byte in den Daten gekippt",
            [&](QByteArray& b) { b[at.secondBlock + 100] = char(b[at.secondBlock + 100] ^ 0x10); }, Reading, false },
        { "ohne Prüfsumme mit kaputten Daten",
            [&](QByteArray& b) {
                // With the checksum zeroed, only the decoder's own checks can notice the 40 bytes
                // of 0xff after "CK".
                Put32(b, at.secondBlock, 0);
                b.replace(at.secondBlock + 10, 40, QByteArray(40, '\xff'));
            },
            Reading, false },
        { "ohne Prüfsumme ohne CK",
            [&](QByteArray& b) {
                Put32(b, at.secondBlock, 0);
                // Breaks the "CK" prefix of an unchecked block.
                b[at.secondBlock + 8] = 'X';
            },
            Reading, false },
        { "ohne Prüfsumme, Block größer als angegeben",
            [&](QByteArray& b) {
                Put32(b, at.secondBlock, 0);
                // The declared unpacked size is one byte smaller than what the block inflates to.
                Put16(b, at.secondBlock + 6, quint16(Get16(b, at.secondBlock + 6) - 1));
            },
            Reading, false },
        { "ohne Prüfsumme, Block über 32768 Bytes angegeben",
            [&](QByteArray& b) {
                Put32(b, at.firstBlock, 0);
                // An unpacked size above the 32768 that an MSZIP block may hold.
                Put16(b, at.firstBlock + 6, 0xffff);
            },
            Reading, false },
        { "abgeschnitten", [](QByteArray& b) { b.truncate(b.size() / 2); }, Opening, false },
        { "abgeschnitten, Kopf angepasst",
            [](QByteArray& b) {
                b.truncate(b.size() / 2);
                // With the header size matching the shortened file, only reading reaches the
                // missing blocks.
                Put32(b, 8, quint32(b.size()));
            },
            Reading, false },
        { "Datei größer als die Daten", [&](QByteArray& b) { Put32(b, at.firstFile, Get32(b, at.firstFile) + 1000); },
            Reading, false },
        { "Datei über 2 GB", [&](QByteArray& b) { Put32(b, at.firstFile, 0x80000000u); }, Opening, false },
        { "Datei weit hinter dem Ordneranfang", [&](QByteArray& b) { Put32(b, at.firstFile + 4, 0x7fffffffu); },
            Reading, false },
        { "weniger Blöcke als Daten", [&](QByteArray& b) { Put16(b, at.folder + 4, 2); }, Reading, false },
        { "Blöcke hinter dem Dateiende", [&](QByteArray& b) { Put32(b, at.folder, 0xffffff00u); }, Reading, false },
        { "Blocklänge hinter das Dateiende",
            [&](QByteArray& b) {
                Put32(b, at.secondBlock, 0);
                // An unchecked block whose packed length runs past the end of the file.
                Put16(b, at.secondBlock + 4, 0xffff);
            },
            Reading, false },
        { "Dateieintrag hinter dem Dateiende", [](QByteArray& b) { Put32(b, 16, 0xfffffff0u); }, Opening, false },
        { "Ordnernummer zu groß", [&](QByteArray& b) { Put16(b, at.firstFile + 8, 7); }, Opening, false },
        { "riesige Ordnerzahl",
            [&](QByteArray& b) {
                Put16(b, 26, 0xffff);
                // A file entry pointing at folder 0xfff0 among 0xffff declared folders, whose
                // entries cannot fit in the file.
                Put16(b, at.firstFile + 8, 0xfff0);
            },
            Opening, false },
        { "riesiger reservierter Bereich",
            [](QByteArray& b) {
                // Reserve flag with a 65535-byte header reserve on a file of 60000 bytes.
                Put16(b, 30, 0x0004);
                Put16(b, 36, 0xffff);
                b.truncate(60000);
                Put32(b, 8, quint32(b.size()));
            },
            Opening, false },
        { "keine Dateien", [](QByteArray& b) { Put16(b, 28, 0); }, Opening, false },
        { "kein Cabinet", [](QByteArray& b) { b.replace(0, 4, "MSCX"); }, Opening, false },
        { "LZX", [&](QByteArray& b) { Put16(b, at.folder + 6, 0x1503); }, Opening, true },
        { "Quantum", [&](QByteArray& b) { Put16(b, at.folder + 6, 0x0002); }, Opening, true },
        { "Datei aus dem vorigen Archiv", [&](QByteArray& b) { Put16(b, at.firstFile + 8, 0xfffd); }, Opening, true },
        { "Datei ins nächste Archiv", [&](QByteArray& b) { Put16(b, at.firstFile + 8, 0xffff); }, Opening, true },
        { "Ordner aus dem vorigen Archiv",
            [](QByteArray& b) {
                // The names of the previous cabinet and disk follow the header.
                Put16(b, 30, 0x0001);
                // "teil1.cab\0" is 10 bytes and "Disk 1\0" is 7, so 17 bytes are inserted.
                b.insert(36, QByteArray("teil1.cab\0Disk 1\0", 17));
                Put32(b, 16, Get32(b, 16) + 17);
                // The folder entry moved by 17, and its block offset is raised by 17 as well.
                Put32(b, 36 + 17, Get32(b, 36 + 17) + 17);
                Put32(b, 8, quint32(b.size()));
            },
            Opening, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = genuine;
        c.damage(bytes);
        const QString archive = tmp.file("kaputt.bkp");
        WriteFile(archive, bytes);
        QByteArray delivered;
        bool thrown = false;
        try {
            MemberStream stream(archive);
            // Construction succeeded, so this must be a case that fails only while reading.
            EXPECT_EQ(c.when, Reading) << "opened";
            delivered = ReadStream(stream, 65536);
        } catch (const UnsupportedCabinet& e) {
            thrown = true;
            EXPECT_TRUE(c.unsupported) << e.what();
            // Unsupported archives need only name the file; every other failure must begin with
            // the fixed sentence quoting the path.
            EXPECT_TRUE(e.text().contains(archive)) << e.what();
        } catch (const CabinetError& e) {
            thrown = true;
            EXPECT_FALSE(c.unsupported) << e.what();
            EXPECT_TRUE(e.text().startsWith("Die Archivdatei " + t6::QuotedPath(archive))) << e.what();
            EXPECT_TRUE(e.text().contains(archive)) << e.what();
        }
        EXPECT_TRUE(thrown);
        // Whatever arrived before the failure, even nothing, must be an exact prefix of the real
        // member.
        EXPECT_TRUE(data.startsWith(delivered)) << "delivered " << delivered.size();
    }
}

// In a stored (uncompressed) block only the block's checksum tells a
// flipped byte: the reader fails there, and nothing of the damaged block
// reaches it.
TEST(MemberStream, AFlippedByteInAStoredBlockFailsItsChecksum)
{
    t6test::TempDir tmp;
    // Noise of three full blocks plus 100 bytes, stored so that no decoder can notice damage.
    const QByteArray data = Random(3 * 32768 + 100, 11);
    Gcab(tmp.file("ohne.cab"), { { "Tremora.gbk", data } }, false);
    const QByteArray genuine = ReadFile(tmp.file("ohne.cab"));
    const Layout at = LayoutOf(genuine);
    // Type 0 at folder + 6 means stored blocks.
    ASSERT_EQ(Get16(genuine, at.folder + 6), 0); // stored
    ASSERT_NE(Get32(genuine, at.secondBlock), 0u); // with checksums
    // The first block's unpacked size is where the second block begins within the member, 32768
    // here.
    const int secondBlockStart = Get16(genuine, at.firstBlock + 6); // in the member
    QByteArray damaged = genuine;
    // Flips the lowest bit 1000 bytes into the second block's data.
    damaged[at.secondBlock + 8 + 1000] = char(damaged[at.secondBlock + 8 + 1000] ^ 0x01);
    WriteFile(tmp.file("kaputt.cab"), damaged);

    QByteArray delivered;
    QString error;
    try {
        MemberStream stream(tmp.file("kaputt.cab"));
        QByteArray piece(4096, Qt::Uninitialized);
        while (const std::int64_t n = stream.read(piece.data(), piece.size()))
            delivered.append(piece.constData(), int(n));
    } catch (const CabinetError& e) {
        error = e.text();
    }
    EXPECT_TRUE(error.contains("Die Prüfsumme eines Datenblocks stimmt nicht.")) << error.toStdString();
    EXPECT_TRUE(data.startsWith(delivered));
    // No byte from the damaged block reached the reader.
    EXPECT_LE(delivered.size(), secondBlockStart);
}

TEST(MemberStream, StopsUnpackingWhenDestroyedHalfWay)
{
    t6test::TempDir tmp;
    // 20 MB is more than the stream buffers, so the unpacking thread soon blocks on a full buffer.
    WriteFile(tmp.file("quelle"), Compressible(20 << 20));
    t6::cab::WriteSingleMemberCabinet(tmp.file("gross.bkp"), tmp.file("quelle"), "Tremora.gbk");
    // Destroying waits for the unpacking thread, which is blocked on the
    // full buffer: it must be woken and stop.
    for (const std::int64_t before : { std::int64_t(0), std::int64_t(1) << 20 }) {
        auto stream = std::make_unique<MemberStream>(tmp.file("gross.bkp"));
        // One byte more keeps data() usable when before is 0.
        std::vector<char> buf(std::size_t(before) + 1);
        std::int64_t got = 0;
        while (got < before)
            got += stream->read(buf.data() + got, before - got);
        // Gives the unpacking thread time to fill the buffer and block on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Runs the destructor with unpacking only partly done; the test passes if this returns.
        stream.reset();
    }
}
