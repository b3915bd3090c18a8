/*
 * Gives the program its version text and folders, opens documents and web addresses through the
 * desktop, and starts other programs detached. OpenDocument first tries a replaceable opener held
 * in one function-local static, which SetDocumentOpener swaps. Only when that opener is empty does
 * it ask xdg-mime whether the file's type has a default program, and then it hands the file to
 * xdg-open through StartDetached. OpenPdf adds the error message when opening fails.
 */
#include "shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include "platform/common/child_process.h"
#include "platform/common/messages.h"
#include "platform/shell/version_info.h"

namespace t6 {
namespace {
DocumentOpener& Opener()
{
    static DocumentOpener opener;
    return opener;
}

// False when the desktop's own tool names no program for the file's type.
// Without that tool the desktop's opener is missing as well, and starting
// it fails (OpenUrl).
bool DesktopNamesAProgramFor(const QString& path)
{
    // Without xdg-mime there is nothing to ask, so the answer is yes and xdg-open decides.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return true;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    ChildProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    // A query that hangs for five seconds is killed, reaped for up to one second more, and counted
    // as a yes.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    // An abnormal exit also counts as a yes; a normal exit with empty output means the type has no
    // default program.
    return query.exitStatus() != ChildProcess::NormalExit || !query.readAllStandardOutput().trimmed().isEmpty();
}
}  // namespace

ProgramVersion OwnVersion() { return {T6_VERSION_MAJOR, T6_VERSION_MINOR, T6_VERSION_PATCH}; }

QString VersionNumberText(const ProgramVersion& v)
{
    // Example: 6, 1, 23 gives "6.01.023"; wider numbers are not cut, so minor 123 gives
    // "6.123.023".
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor, 2, 10, QLatin1Char('0')).arg(v.release, 3, 10, QLatin1Char('0'));
}

QString ProgramFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ProgramFolderOr(const QString& folder)
{
    QString dir = folder.isEmpty() ? ProgramFolder() : folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ProgramFile(const QString& name) { return ProgramFolder() + name; }

QString ManualPath(const QString& folder, const QString& title)
{
    QString dir = folder;
    // An empty folder gives the relative path "pdf/<title> Tremora 6.pdf".
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("pdf/%1 Tremora 6.pdf").arg(title);
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    // The current opener is moved out before the new one is stored, so the caller gets back
    // exactly the replacement that was in place.
    DocumentOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

bool OpenDocument(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (Opener())
        return Opener()(url);
    if (!DesktopNamesAProgramFor(url.toLocalFile()))
        return false;
    return OpenUrl(url);
}

bool OpenUrl(const QUrl& url)
{
    // The desktop's own opener, started like every program of ours: it and
    // the viewer or browser it starts keep no descriptor of this process.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return StartDetached(QStringLiteral("xdg-open"), {target});
}

QString NoPdfViewerMessage(const QString& path, const QString& tempDir)
{
    QString text = QCoreApplication::translate("Shell",
        "Die Datei „%1“ kann nicht angezeigt werden: Für PDF-Dateien ist kein Programm eingerichtet. Bitte "
        "installieren Sie ein Programm zum Anzeigen von PDF-Dateien (zum Beispiel „evince“ oder „okular“) oder "
        "legen Sie eines als Standard fest.")
                       .arg(QDir::toNativeSeparators(path));
    if (!tempDir.isEmpty()) {
        // The trailing '/' keeps a sibling such as "/tmp/t6x/f" from matching the folder
        // "/tmp/t6".
        const QString folder = QDir::cleanPath(QFileInfo(tempDir).absoluteFilePath()) + QLatin1Char('/');
        if (QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder))
            text += QLatin1Char(' ')
                + QCoreApplication::translate("Shell",
                    "Die Datei liegt im temporären Ordner des Programms und wird beim nächsten Programmstart "
                    "gelöscht; kopieren Sie sie an einen anderen Ort, wenn Sie sie behalten möchten.");
    }
    return text;
}

bool OpenPdf(const QString& path, const QString& tempDir)
{
    if (OpenDocument(path))
        return true;
    ShowError(NoPdfViewerMessage(path, tempDir));
    return false;
}

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingDir)
{
    if (program.isEmpty())
        return false;
    return StartDetached(program, arguments, workingDir);
}

}  // namespace t6
