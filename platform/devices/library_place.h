#pragma once
// Whether a folder of device libraries is a safe place to load them from,
// judged as a secure shell judges the files of its keys: the folder, every
// folder above it up to the root, each library file, and, where a name is a
// link, every folder the link leads through and its target, must be owned
// by root or by the program's user and be writable by their owner only.
// Folders above the library's own folder may be open to everyone when they
// carry the sticky bit and belong to root or the user (as /tmp does): nobody
// else can then rename or remove what lies in them.
#include <QString>
#include <QStringList>

namespace t6 {

// A German text for the administrator: the rule, one line per unsafe place
// naming it and what is wrong (its owner, or the mode that lets others
// write), then the commands that mend them all; empty when every place is
// safe. Missing files are left to the loader. `folder` is absolute; `files`
// lie in it.
QString UnsafeLibraryPlaces(const QString& folder, const QStringList& files);

}  // namespace t6
