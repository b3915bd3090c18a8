#pragma once
// How messages name files and folders: one way of quoting a path, and one
// text for a file that lies where a folder is wanted.
#include <QString>

namespace t6 {

// A path as every message shows it: in German quotation marks, „/a/b“.
QString QuotedPath(const QString& path);

// The one text for a file that lies where a folder is wanted: "Der Ordner
// „/a/b“ ist kein Ordner, sondern eine Datei."
QString NotAFolderText(const QString& folder);

} // namespace t6
