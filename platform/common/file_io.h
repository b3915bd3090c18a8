#pragma once
// Small helpers around the system's file calls, shared by every folder that
// writes files itself (descriptors, fsync, folder entries).
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>

namespace t6 {

// Why a system call failed, in German, for an error number, without a
// path: "Der Datenträger ist voll."
QString SystemReason(int err);

// An error number that says the disk has no room for more: full, the
// user's quota used up, or a file too large for it.
bool IsDiskFull(int err);

// The system's own (English) words for an error number.
QString SystemWords(int err);

// The German reason for an error number (errno when none is given) with the
// system's own words once after it: "Der Datenträger ist voll. (System: No
// space left on device)". Every system error that reaches a user's box is
// said through here or through PathErrorText.
QString SystemText(int err = errno);

// What a failed call on `path` (a file or folder to be read, written or
// created) found, in German, naming the folder or file concerned where the
// path shows it: a folder part that is a file, a folder that does not
// exist, a folder without the right to write into it, a full disk; then the
// system's own words once. `writing`: the call was to create or change
// `path` (a missing right then concerns its folder).
QString PathErrorText(const QString& path, int err = errno, bool writing = true);

// The first part of a box for a file that could not be written: "Die Datei
// „/a/b.pdf“ kann nicht geschrieben werden." with what PathErrorText found
// on the next line. The caller adds what was not done and what to do.
QString FileNotWrittenText(const QString& path, int err = errno);

// Writes all of bytes to fd, going on after a write that was interrupted or
// wrote only part. False on failure, errno saying why. Does not flush.
bool WriteAll(int fd, const QByteArray& bytes);
bool WriteAll(int fd, const char* bytes, std::size_t size);

// Puts a file's content on the disk (fsync). False when the file cannot be
// opened or flushed.
bool FlushToDisk(const QString& file);

// Lets the system begin writing a file's changed content to the disk and
// returns at once: a later FlushToDisk then has less left to wait for.
void StartWriteback(const QString& file);

// Gives the file `from` the name `to` unless a file of that name exists
// (then false with errno EEXIST, and nothing changes): a file another
// process has just put there is never replaced. False on failure, errno
// saying why. Does not sync the folder.
// Where the file system lacks the exclusive rename, an exclusive second
// link is made and the first removed; where it refuses links as well (a
// share), the name is first taken by an empty file of our own.
bool RenameNoReplace(const QString& from, const QString& to);

// For tests: RenameNoReplace begins with a later way, as on a file system
// that refuses the earlier ones; Flag is the program's own.
enum class ExclusiveRename { Flag, Link, Placeholder };
void RenameNoReplaceFromForTests(ExclusiveRename way);

// Puts a folder's entries on the disk (a file created, renamed or removed
// in it), so that the change survives a crash.
void SyncFolder(const QString& folder);

} // namespace t6
