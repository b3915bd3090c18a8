#pragma once
// Small helpers around the system's file calls, shared by every folder that
// writes files itself (descriptors, fsync, folder entries).
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>

namespace t6 {

// The system's text for an error number (errno when none is given).
QString SystemText(int err = errno);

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
bool RenameNoReplace(const QString& from, const QString& to);

// Puts a folder's entries on the disk (a file created, renamed or removed
// in it), so that the change survives a crash.
void SyncFolder(const QString& folder);

} // namespace t6
