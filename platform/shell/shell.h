#pragma once
// The desktop around the program: opening documents with the desktop's
// handler, starting other programs with an argument list (never through a
// shell), the program's own folder and version.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace t6 {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
};

// The version of this build (the project version).
ProgramVersion OwnVersion();

// "6.00.000": major, minor with at least two digits, release with at least
// three, as the about box and the update check show it.
QString VersionNumberText(const ProgramVersion& v);

// The folder that holds the program file, ending with a '/'.
QString ProgramFolder();

// folder when given, else ProgramFolder(); ending with a '/'.
QString ProgramFolderOr(const QString& folder);

// A file beside the program.
QString ProgramFile(const QString& name);

// The manual: folder + "pdf/" + title + " Tremora 6.pdf", title being the
// translated string-table text "Benutzerhandbuch".
QString ManualPath(const QString& folder, const QString& title);

// Opens a local file with the desktop's handler for its type. Returns whether
// the desktop accepted the request (the handler runs on its own); false also
// when the desktop names no program for the file's type (xdg-mime).
bool OpenDocument(const QString& path);

// The message shown when the desktop cannot open a PDF file: it names the
// file and asks for a PDF program; a file inside tempDir (the program's
// temporary folder, emptied at every start) is said to be removed at the
// next start.
QString NoPdfViewerMessage(const QString& path, const QString& tempDir = QString());
// Opens a PDF file with the desktop's handler; when the desktop has no
// program for it, shows NoPdfViewerMessage. Returns whether it was opened.
bool OpenPdf(const QString& path, const QString& tempDir = QString());

// Hands an address (a local file or a web address) to the desktop's opener
// ("xdg-open"), started through StartDetached like every program of ours.
// Returns whether the opener started.
bool OpenUrl(const QUrl& url);

// Starts program (give the full path: a bare name is looked up on PATH) with
// exactly these arguments, each passed unchanged (no
// shell, so blanks, quotes and ';' stay part of their argument), in
// workingDir (empty: the current folder). Does not wait for it. Returns
// whether it started. The program keeps no open file of ours
// (StartDetached).
bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingDir = QString());

// Replaces the desktop call of OpenDocument (tests); returns the previous
// replacement. An empty function restores the desktop.
using DocumentOpener = std::function<bool(const QUrl&)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);

}  // namespace t6
