/*
 * Reads, lists and writes Microsoft cabinet archives through libgcab and GIO, reporting every
 * failure as a CabinetError with German text. GObjectPtr and GErrorHolder release the library's
 * objects and errors when a scope ends, including when an exception leaves it. Writing builds the
 * archive in a hidden temporary file beside the target, flushes and closes it, renames it over the
 * target, then syncs the folder. Extraction unpacks the first member under a fixed name into a
 * private folder beside the target and renames it into place. Both steps remove their temporary
 * files and folders on failure.
 */
#include "platform/cabinet/cabinet.h"

#include "platform/common/path_text.h"
#include "platform/common/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libgcab.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6::cab {

// Keeps the QString beside the std::string that std::runtime_error holds, so callers get the
// German text back without converting it again.
CabinetError::CabinetError(const QString& text)
    : std::runtime_error(text.toStdString())
    , text_(text)
{
}

namespace {

// Owning handles for the glib objects used here.
template <typename T> struct GObjectPtr {
    T* p = nullptr;
    GObjectPtr() = default;
    // Load assigns p directly after default construction. Copying is deleted so each object is
    // unreferenced exactly once.
    explicit GObjectPtr(T* ptr)
        : p(ptr)
    {
    }
    ~GObjectPtr()
    {
        if (p)
            g_object_unref(p);
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    T* get() const { return p; }
};

struct GErrorHolder {
    GError* e = nullptr;
    ~GErrorHolder()
    {
        if (e)
            g_error_free(e);
    }
    QString text() const { return e ? QString::fromUtf8(e->message) : QString(); }
    // A file error of GIO is said in German as the system's error on `path`
    // (PathErrorText); the library's other errors keep their own text.
    QString textFor(const QString& path, bool writing) const
    {
        // GIO file errors are mapped to errno so PathErrorText can name the path. For example,
        // G_IO_ERROR_NOT_FOUND becomes ENOENT. Any other GIO code, or any other error domain,
        // keeps the library's message.
        if (!e || e->domain != G_IO_ERROR)
            return text();
        int code = 0;
        switch (e->code) {
        case G_IO_ERROR_NOT_FOUND: code = ENOENT; break;
        case G_IO_ERROR_EXISTS: code = EEXIST; break;
        case G_IO_ERROR_IS_DIRECTORY: code = EISDIR; break;
        case G_IO_ERROR_NOT_DIRECTORY: code = ENOTDIR; break;
        case G_IO_ERROR_FILENAME_TOO_LONG: code = ENAMETOOLONG; break;
        case G_IO_ERROR_NO_SPACE: code = ENOSPC; break;
        case G_IO_ERROR_PERMISSION_DENIED: code = EACCES; break;
        case G_IO_ERROR_READ_ONLY: code = EROFS; break;
        case G_IO_ERROR_TOO_MANY_LINKS: code = ELOOP; break;
        case G_IO_ERROR_TOO_MANY_OPEN_FILES: code = EMFILE; break;
        case G_IO_ERROR_BUSY: code = EBUSY; break;
        default: return text();
        }
        return PathErrorText(path, code, writing);
    }
};

// A temporary file name beside `target`, created exclusively with `mode`.
// Returns the open descriptor; path receives the name.
int CreateTempBeside(const QString& target, unsigned mode, QByteArray* path)
{
    const QFileInfo info(target);
    // A hidden name in the target's own folder, such as "/data/.a.cab.XXXXXX" for "/data/a.cab".
    // Keeping it in the same folder lets the later rename stay on one file system.
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName())
        + QByteArrayLiteral(".XXXXXX");
    // mkostemp replaces the X's in place, so pattern ends up holding the real name. It creates the
    // file with owner-only permissions, which is why fchmod then applies the requested mode.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::fchmod(fd, mode);
    *path = pattern;
    return fd;
}

struct ProgressSink {
    const Progress* progress = nullptr;
    // Used as the total when libgcab reports a total of zero or less.
    std::int64_t total = 0;
};

void OnProgress(goffset current, goffset total, gpointer data)
{
    auto* sink = static_cast<ProgressSink*>(data);
    if (sink->progress && *sink->progress)
        (*sink->progress)(std::int64_t(current), total > 0 ? std::int64_t(total) : sink->total);
}

// A loaded cabinet with the stream it reads from.
struct LoadedCabinet {
    GObjectPtr<GFile> file;
    GObjectPtr<GFileInputStream> stream;
    // Members are destroyed in reverse order, so the cabinet is released before the stream and
    // file it reads.
    GObjectPtr<GCabCabinet> cabinet;
};

void Load(const QString& archive, LoadedCabinet& c)
{
    const QString failed = QStringLiteral("Die Archivdatei %1 kann nicht gelesen werden.").arg(t6::QuotedPath(archive));
    // The header check runs first so a non-cabinet gets its own message. On a later throw, the
    // caller's LoadedCabinet still releases whatever was already set.
    if (!IsCabinetFile(archive))
        throw CabinetError(failed + QStringLiteral("\nDie Datei ist kein Cabinet-Archiv."));
    c.file.p = g_file_new_for_path(QFile::encodeName(archive).constData());
    GErrorHolder err;
    c.stream.p = g_file_read(c.file.get(), nullptr, &err.e);
    if (!c.stream.get())
        throw CabinetError(failed + QLatin1Char('\n') + err.textFor(archive, false));
    c.cabinet.p = gcab_cabinet_new();
    // Parse errors keep libgcab's own text; only file-open errors go through textFor.
    if (!gcab_cabinet_load(c.cabinet.get(), G_INPUT_STREAM(c.stream.get()), nullptr, &err.e))
        throw CabinetError(failed + QLatin1Char('\n') + err.text());
}

// The archive's members in archive order (the list is ours, its files not).
std::vector<GCabFile*> Members(GCabCabinet* cabinet)
{
    std::vector<GCabFile*> members;
    // The folder array and the files stay owned by the cabinet, so the returned pointers are valid
    // only while it lives. Only the list from gcab_folder_get_files is freed.
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; folders && i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
        for (GSList* f = files; f; f = f->next)
            members.push_back(GCAB_FILE(f->data));
        g_slist_free(files);
    }
    return members;
}

struct ExtractChoice {
    GCabFile* wanted = nullptr;
    QByteArray name;
};

gboolean ChooseMember(GCabFile* file, gpointer data)
{
    auto* choice = static_cast<ExtractChoice*>(data);
    // Returning FALSE skips every other member. The chosen one is written under the fixed name
    // instead of its name in the archive.
    if (file != choice->wanted)
        return FALSE;
    gcab_file_set_extract_name(file, choice->name.constData());
    return TRUE;
}

} // namespace

bool IsCabinetFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(36);
    // Needs the full 36-byte fixed header and the MSCF signature.
    if (head.size() < 36 || !head.startsWith("MSCF"))
        return false;
    // Header: reserved (4), cabinet size (4) ... version 1.3 at offset 24.
    const auto u8 = [&head](int i) { return unsigned(static_cast<unsigned char>(head[i])); };
    // Little-endian cabinet size from bytes 8..11. Bytes 24 0 0 0 give 36, the smallest value
    // accepted.
    const quint32 size = u8(8) | (u8(9) << 8) | (u8(10) << 16) | (u8(11) << 24);
    return size >= 36 && u8(25) == 1;
}

bool IsPlainMemberName(const QString& name)
{
    // Accepts plain names such as "data.bin" and rejects "a/b", "a\\b", dot names and control
    // characters.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

void WriteSingleMemberCabinet(const QString& archive, const QString& sourceFile, const QString& memberName,
    const Progress& progress, unsigned mode, const TempCreated& tempCreated)
{
    const QString failed = QStringLiteral("Die Archivdatei %1 kann nicht geschrieben werden.").arg(t6::QuotedPath(archive));
    const QFileInfo source(sourceFile);
    if (!source.isFile())
        throw CabinetError(failed + QStringLiteral("\nDie Datei %1 fehlt.").arg(t6::QuotedPath(sourceFile)));
    if (source.size() > kMaxMemberSize)
        throw CabinetError(failed + QStringLiteral("\nDie Datei %1 ist größer als 2 GB.").arg(t6::QuotedPath(sourceFile)));
    if (memberName.isEmpty())
        throw CabinetError(failed);

    QByteArray temp;
    const int fd = CreateTempBeside(archive, mode, &temp);
    if (fd < 0)
        throw CabinetError(failed + QLatin1Char('\n') + PathErrorText(archive, errno));
    // Lets the caller record the temporary path. If the callback throws, the file is closed and
    // removed before the exception goes on.
    if (tempCreated) {
        try {
            tempCreated(QFile::decodeName(temp));
        } catch (...) {
            ::close(fd);
            ::unlink(temp.constData());
            throw;
        }
    }

    bool ok = false;
    QString reason;
    {
        GObjectPtr<GFile> input(g_file_new_for_path(QFile::encodeName(sourceFile).constData()));
        GObjectPtr<GCabFile> member(gcab_file_new_with_file(memberName.toUtf8().constData(), input.get()));
        GObjectPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
        GObjectPtr<GCabCabinet> cabinet(gcab_cabinet_new());
        // libgcab seeks back to fill in the header: the temporary file is
        // opened again as a seekable stream (it keeps its mode).
        GObjectPtr<GFile> output(g_file_new_for_path(temp.constData()));
        GErrorHolder err;
        // The file is opened a second time through GIO. The descriptor fd stays open for the fsync
        // and close below.
        GObjectPtr<GFileIOStream> io(g_file_open_readwrite(output.get(), nullptr, &err.e));
        GOutputStream* out = io.get() ? g_io_stream_get_output_stream(G_IO_STREAM(io.get())) : nullptr;
        ProgressSink sink { &progress, source.size() };
        // The chain stops at the first failure, leaving that call's error in err. If the stream
        // could not be opened, err holds the open error.
        ok = out && gcab_folder_add_file(folder.get(), member.get(), FALSE, nullptr, &err.e)
            && gcab_cabinet_add_folder(cabinet.get(), folder.get(), &err.e)
            && gcab_cabinet_write(cabinet.get(), out, nullptr, OnProgress, &sink, nullptr, &err.e);
        // (the write closes the stream itself)
        if (!ok)
            reason = err.textFor(archive, true);
    }
    // The GIO handles are released when the scope above ends. fsync on fd then flushes what they
    // wrote, because both refer to the same file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        reason = SystemText(errno);
    }
    // close is always attempted, but its error is recorded only if nothing failed before.
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = SystemText(errno);
    }
    // rename replaces an existing archive in one step, so readers see either the old file or the
    // complete new one.
    if (ok && ::rename(temp.constData(), QFile::encodeName(archive).constData()) != 0) {
        ok = false;
        reason = PathErrorText(archive, errno);
    }
    if (!ok) {
        ::unlink(temp.constData());
        throw CabinetError(failed + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    }
    // Syncing the folder makes the renamed entry durable. The final progress call reports the full
    // source size.
    SyncFolder(QFileInfo(QFile::decodeName(temp)).absolutePath());
    if (progress)
        progress(source.size(), source.size());
}

QStringList ListMembers(const QString& archive)
{
    LoadedCabinet c;
    Load(archive, c);
    QStringList names;
    for (GCabFile* f : Members(c.cabinet.get()))
        names.append(QString::fromUtf8(gcab_file_get_name(f)));
    return names;
}

void ExtractFirstMember(const QString& archive, const QString& targetFile, const Progress& progress, unsigned mode)
{
    const QString failed = QStringLiteral("Die Archivdatei %1 kann nicht entpackt werden.").arg(t6::QuotedPath(archive));
    LoadedCabinet c;
    Load(archive, c);
    const std::vector<GCabFile*> members = Members(c.cabinet.get());
    if (members.empty())
        throw CabinetError(failed + QStringLiteral("\nDas Archiv ist leer."));
    // Only the first member's size is checked, since only that member is extracted.
    if (gcab_file_get_size(members.front()) > guint32(kMaxMemberSize))
        throw CabinetError(failed + QStringLiteral("\nDie Datei im Archiv ist größer als 2 GB."));

    // Unpacked into a private folder beside the target under a fixed name,
    // so that the archive's own name for the member never becomes a path.
    const QFileInfo target(targetFile);
    QByteArray work = QFile::encodeName(target.absolutePath() + QStringLiteral("/.cab-XXXXXX"));
    // mkdtemp creates the folder for the owner only, in the target's folder, so the rename below
    // stays on one file system.
    if (!::mkdtemp(work.data()))
        throw CabinetError(failed + QLatin1Char('\n') + PathErrorText(targetFile, errno));
    const QByteArray unpacked = work + QByteArrayLiteral("/member");

    bool ok = false;
    QString reason;
    {
        GObjectPtr<GFile> folder(g_file_new_for_path(work.constData()));
        ExtractChoice choice { members.front(), QByteArrayLiteral("member") };
        GErrorHolder err;
        ok = gcab_cabinet_extract_simple(c.cabinet.get(), folder.get(), ChooseMember, &choice, nullptr, &err.e);
        if (!ok)
            reason = err.textFor(targetFile, true);
    }
    struct stat st { };
    // lstat does not follow links, so only a regular file written by the extraction is accepted.
    if (ok && (::lstat(unpacked.constData(), &st) != 0 || !S_ISREG(st.st_mode))) {
        ok = false;
        reason = QStringLiteral("Die Datei im Archiv wurde nicht entpackt.");
    }
    // On a failed chmod or flush, the reason comes from the errno left by that call.
    if (ok && (::chmod(unpacked.constData(), mode) != 0 || !FlushToDisk(QFile::decodeName(unpacked)))) {
        ok = false;
        reason = SystemText(errno);
    }
    if (ok && ::rename(unpacked.constData(), QFile::encodeName(targetFile).constData()) != 0) {
        ok = false;
        reason = PathErrorText(targetFile, errno);
    }
    // st was filled only when ok, because the lstat step succeeded. Cleanup runs on every path;
    // the unlink finds nothing after a successful rename.
    if (ok && progress)
        progress(std::int64_t(st.st_size), std::int64_t(st.st_size));
    ::unlink(unpacked.constData());
    QDir(QFile::decodeName(work)).removeRecursively();
    if (!ok)
        throw CabinetError(failed + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    SyncFolder(QFileInfo(targetFile).absolutePath());
}

} // namespace t6::cab
