/*
 * Keeps the program's settings as a tree in memory, mirrored to a text file. RegistryStore reads
 * the file once, then applies each change both to its tree and to a list of pending operations.
 * Flush takes a lock, rereads the file, replays the pending operations on what it found and writes
 * the result atomically, so changes saved by another program in between are kept. A damaged file
 * is reported, never overwritten, and moved aside on the next save. RegistryIni gives
 * section-and-name access below one key of a store, with integers and flags kept as text.
 */
#include "registry_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/file_io.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/common/private_dir.h"

namespace t6 {
namespace {

// A settings file is a few kilobytes; anything far larger is not ours.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// How long a flush waits for the other program to finish its own.
constexpr int kLockWaitMs = 10000;

// Missing means there is no file at all, which is not an error; Damaged carries a German reason
// for the messages.
struct DiskRead {
    enum State { Missing, Ok, Damaged } state = Missing;
    RegistryTree tree;
    QString reason;
};

DiskRead ReadDisk(const QString& path)
{
    DiskRead r;
    const QFileInfo fi(path);
    if (!fi.exists())
        return r;
    // From here every early return reports Damaged, because something exists at the path but could
    // not be used.
    r.state = DiskRead::Damaged;
    if (!fi.isFile()) {
        r.reason = QStringLiteral("keine Datei");
        return r;
    }
    if (fi.size() > kMaxFileSize) {
        r.reason = QStringLiteral("Datei zu groß");
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.reason = QStringLiteral("nicht lesbar: %1").arg(SystemText(errno));
        return r;
    }
    // As large as the file is, never more than the limit (it may have grown
    // since it was measured).
    QByteArray data;
    data.reserve(int(fi.size()));
    // The file is read in chunks rather than with readAll, so growth past the limit is caught
    // while reading.
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = f.read(chunk, sizeof chunk);
        if (n < 0) {
            r.reason = QStringLiteral("nicht lesbar: %1").arg(SystemText(errno));
            return r;
        }
        if (n == 0)
            break;
        data.append(chunk, n);
        if (data.size() > kMaxFileSize) {
            r.reason = QStringLiteral("Datei zu groß");
            return r;
        }
    }
    // A parse failure leaves the parser's reason in r.reason and the state at Damaged.
    auto tree = ParseRegistryText(data, &r.reason);
    if (!tree)
        return r;
    r.state = DiskRead::Ok;
    r.tree = std::move(*tree);
    return r;
}

// Temporary file beside the target, fsync, rename over the target, fsync of
// the folder: after a crash the file is either the old or the new one.
bool WriteAtomically(const QString& path, const QByteArray& data, QString* error)
{
    // mkstemp replaces the six X with a unique name. The file lies in the target's folder, so the
    // rename stays within one file system.
    QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkstemp(tmp.data());  // mode 0600: the file may hold the database password
    if (fd < 0) {
        *error = SystemText();
        return false;
    }
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    // close may change errno, so the error from the write or fsync is kept first.
    const int savedErrno = errno;
    ::close(fd);
    // When writing succeeded, errno here belongs to the rename; otherwise savedErrno is reported.
    // The temporary file is removed in both cases.
    if (!ok || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = SystemText(ok ? errno : savedErrno);
        ::unlink(tmp.constData());
        return false;
    }
    SyncFolder(QFileInfo(path).absolutePath());
    return true;
}

// Moves a damaged file aside without replacing an earlier damaged copy.
// Returns the new name, or an empty string when it could not be moved.
QString MoveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // The names are tried in order: ".damaged", then ".damaged-" plus the timestamp, then the
    // timestamp with the suffixes -2 to -20, 21 names in all.
    QStringList candidates{path + QStringLiteral(".damaged"), path + QStringLiteral(".damaged-") + stamp};
    for (int i = 2; i <= 20; ++i)
        candidates << path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(i);
    for (const QString& c : candidates) {
        // A failure with errno EEXIST means the name is taken and moves on to the next candidate;
        // any other error ends the search, since the file cannot be moved at all.
        if (RenameNoReplace(path, c))
            return c;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool EnsureFolder(const QString& dir)
{
    // The settings are the user's own: every folder made for them, the
    // configured base folder included, is closed to others.
    return QFileInfo(dir).isDir() || MakePrivatePath(dir);
}

}  // namespace

QString DefaultRegistryFile(const QString& rootKey)
{
    // TREMORA_CONFIG_DIR, when set, replaces the standard configuration folder.
    QString base = qEnvironmentVariable("TREMORA_CONFIG_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Example: "Software\\My.App\\Main" loses its leading Software part and has its dot replaced,
    // giving base + "/My_App/Main.reg". A lone "Software" is kept, because only a path with more
    // than one part drops it.
    QStringList parts = NormalizeKeyPath(rootKey).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() > 1 && parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    for (QString& p : parts) {
        for (QChar& c : p)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(' ')))
                c = QLatin1Char('_');
    }
    // A root key with no parts still gets a file, "registry.reg".
    if (parts.isEmpty())
        parts << QStringLiteral("registry");
    return base + QLatin1Char('/') + parts.join(QLatin1Char('/')) + QStringLiteral(".reg");
}

RegistryStore::RegistryStore(const QString& rootKey) : RegistryStore(rootKey, DefaultRegistryFile(rootKey)) {}

RegistryStore::RegistryStore(const QString& rootKey, const QString& filePath)
    : root_(NormalizeKeyPath(rootKey)), path_(filePath)
{
    // Damage found during construction is reported at once; ProgramStore triggers this on its
    // first call.
    Load(true);
}

void RegistryStore::Load(bool reportDamage)
{
    DiskRead r = ReadDisk(path_);
    damaged_ = r.state == DiskRead::Damaged;
    // A damaged file is treated as empty, so every read falls back to its default.
    tree_ = damaged_ ? RegistryTree{} : std::move(r.tree);
    // Changes that have not been flushed yet are replayed over what was read, so a reload keeps
    // them.
    for (const Op& op : pending_)
        Apply(tree_, op);
    if (damaged_ && reportDamage) {
        ShowMessage(MessageKind::Warning,
                    QStringLiteral("Die Einstellungsdatei „%1“ ist beschädigt oder nicht lesbar (%2).\n"
                                   "Das Programm verwendet die Standardeinstellungen. Die Datei wird nicht "
                                   "überschrieben, sondern beim Speichern der Einstellungen unter dem Namen "
                                   "„%1.damaged“ aufbewahrt.")
                        .arg(QDir::toNativeSeparators(path_), r.reason));
    }
}

void RegistryStore::Reload() { Load(true); }

const RegistryValue* RegistryStore::Value(const QString& key, const QString& name) const
{
    return tree_.value(key, name);
}

bool RegistryStore::KeyExists(const QString& key) const { return tree_.keyExists(key); }

void RegistryStore::Apply(RegistryTree& tree, const Op& op)
{
    switch (op.kind) {
    case Op::Set: tree.setValue(op.key, op.name, op.value); break;
    case Op::EraseValue: tree.eraseValue(op.key, op.name); break;
    case Op::EraseKey: tree.eraseKey(op.key); break;
    case Op::CreateKey: tree.createKey(op.key); break;
    }
}

void RegistryStore::SetValue(const QString& key, const QString& name, const RegistryValue& value)
{
    // Each change is recorded for the next Flush and applied at once, so reads see it before
    // saving. The operations are replayed in order, so a later erase overrides an earlier set.
    pending_.push_back(Op{Op::Set, key, name, value});
    Apply(tree_, pending_.back());
}

void RegistryStore::EraseValue(const QString& key, const QString& name)
{
    pending_.push_back(Op{Op::EraseValue, key, name, {}});
    Apply(tree_, pending_.back());
}

void RegistryStore::EraseKey(const QString& key)
{
    pending_.push_back(Op{Op::EraseKey, key, {}, {}});
    Apply(tree_, pending_.back());
}

void RegistryStore::CreateKey(const QString& key)
{
    pending_.push_back(Op{Op::CreateKey, key, {}, {}});
    Apply(tree_, pending_.back());
}

bool RegistryStore::Flush()
{
    // With nothing pending the disk is not touched, so a damaged file stays in place until a
    // change is saved.
    if (pending_.empty())
        return true;
    const QString shown = QDir::toNativeSeparators(path_);
    if (!EnsureFolder(QFileInfo(path_).absolutePath())) {
        ShowError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: der Ordner „%1“ "
                                 "kann nicht angelegt werden.")
                      .arg(QDir::toNativeSeparators(QFileInfo(path_).absolutePath())));
        return false;
    }
    // A file the user may not write stays as it is, even where the folder
    // would let it be replaced.
    const QByteArray encoded = QFile::encodeName(path_);
    // Only a file that exists and cannot be written blocks the save; a missing file is created.
    if (::access(encoded.constData(), F_OK) == 0 && ::access(encoded.constData(), W_OK) != 0) {
        ShowError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: keine Berechtigung, die "
                                 "Datei „%1“ zu schreiben.")
                      .arg(shown));
        return false;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    // tryLock waits up to kLockWaitMs. The lock is released when lock goes out of scope on any
    // return.
    if (!lock.tryLock(kLockWaitMs)) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(path_).absolutePath());
        switch (lock.error()) {
        case QLockFile::LockFailedError:
            ShowError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: die Datei „%1“ wird "
                                     "gerade von einem anderen Programm benutzt.")
                          .arg(shown));
            break;
        case QLockFile::PermissionError:
            ShowError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: keine Berechtigung, im "
                                     "Ordner „%1“ zu schreiben.")
                          .arg(folder));
            break;
        default:
            ShowError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: im Ordner „%1“ kann "
                                     "keine Sperrdatei angelegt werden.")
                          .arg(folder));
            break;
        }
        return false;
    }
    // The file is read again under the lock, so entries another program saved since Load are
    // merged rather than lost.
    DiskRead disk = ReadDisk(path_);
    if (disk.state == DiskRead::Damaged) {
        const QString aside = MoveAside(path_);
        if (aside.isEmpty()) {
            ShowError(QStringLiteral("Die Einstellungen wurden nicht gespeichert: die beschädigte Datei „%1“ "
                                     "(%2) kann nicht beiseitegelegt werden und wird nicht überschrieben.")
                          .arg(shown, disk.reason));
            return false;
        }
        ShowMessage(MessageKind::Warning,
                    QStringLiteral("Die Einstellungsdatei „%1“ war beschädigt (%2). Sie wurde als „%3“ "
                                   "aufbewahrt; die Einstellungen werden neu angelegt.")
                        .arg(shown, disk.reason, QDir::toNativeSeparators(aside)));
        // The damaged content is not used, so the new file holds only the pending changes.
        disk.tree = RegistryTree{};
    }
    for (const Op& op : pending_)
        Apply(disk.tree, op);
    QString error;
    // On failure pending_ and tree_ stay unchanged, so the next Flush tries again with the same
    // changes.
    if (!WriteAtomically(path_, FormatRegistryText(disk.tree), &error)) {
        ShowError(QStringLiteral("Die Einstellungen konnten nicht in „%1“ gespeichert werden: %2").arg(shown, error));
        return false;
    }
    // tree_ now matches the written file, including entries that other programs added.
    tree_ = std::move(disk.tree);
    pending_.clear();
    damaged_ = false;
    return true;
}

RegistryStore& ProgramStore()
{
    // As a function-local static, the store is built on the first call, and the file is read then;
    // every caller shares it.
    static RegistryStore store(QString::fromLatin1(ProgramKey));
    return store;
}

RegistryIni::RegistryIni(RegistryStore& store, const QString& key) : store_(store), key_(NormalizeKeyPath(key)) {}

QString RegistryIni::path(const QString& section) const
{
    const QString s = NormalizeKeyPath(section);
    // An empty section addresses key_ itself.
    return s.isEmpty() ? key_ : key_ + QLatin1Char('\\') + s;
}

QString RegistryIni::ReadString(const QString& section, const QString& name, const QString& def) const
{
    const RegistryValue* v = store_.Value(path(section), name);
    // A binary value under this name counts as absent and yields def.
    return v && v->type == RegistryValue::Type::Text ? v->text : def;
}

std::int32_t RegistryIni::ReadInteger(const QString& section, const QString& name, std::int32_t def) const
{
    const RegistryValue* v = store_.Value(path(section), name);
    if (!v || v->type != RegistryValue::Type::Text)
        return def;
    // Example: "3000000000" parses but lies outside the int32 range, so def is returned; text that
    // ParseInteger rejects also gives def.
    const auto n = ParseInteger(v->text);
    if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
        return def;
    return static_cast<std::int32_t>(*n);
}

bool RegistryIni::ReadBool(const QString& section, const QString& name, bool def) const
{
    // Any nonzero integer counts as true; a missing or unreadable value falls back to def.
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

std::optional<QByteArray> RegistryIni::ReadBinary(const QString& section, const QString& name) const
{
    const RegistryValue* v = store_.Value(path(section), name);
    if (!v || v->type != RegistryValue::Type::Binary)
        return std::nullopt;
    return v->binary;
}

bool RegistryIni::ValueExists(const QString& section, const QString& name) const
{
    return store_.Value(path(section), name) != nullptr;
}

bool RegistryIni::SectionExists(const QString& section) const { return store_.KeyExists(path(section)); }

void RegistryIni::WriteString(const QString& section, const QString& name, const QString& value)
{
    store_.SetValue(path(section), name, RegistryValue::Text(value));
}

void RegistryIni::WriteInteger(const QString& section, const QString& name, std::int32_t value)
{
    // The value is stored as decimal text, the form ReadInteger parses back.
    WriteString(section, name, QString::number(value));
}

void RegistryIni::WriteBool(const QString& section, const QString& name, bool value)
{
    // "1" and "0" are read back by ReadBool through ReadInteger.
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void RegistryIni::WriteBinary(const QString& section, const QString& name, const QByteArray& value)
{
    store_.SetValue(path(section), name, RegistryValue::Binary(value));
}

void RegistryIni::EraseValue(const QString& section, const QString& name) { store_.EraseValue(path(section), name); }

void RegistryIni::EraseSection(const QString& section) { store_.EraseKey(path(section)); }

}  // namespace t6
