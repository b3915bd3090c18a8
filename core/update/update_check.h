#pragma once
// The update check: asks the maker's web server for the newest version,
// offers the download in the desktop's browser and tells the caller to end
// the program when the user accepts. Nothing downloaded is ever run: the only
// file fetched is the small information file, and the package is handed to
// the browser as an http(s) address on the update server.
#include <QString>
#include <QUrl>
#include <functional>

#include "core/update/inet_file.h"

class QObject;

namespace t6 {

// Hands an address to the desktop's browser; returns whether it was accepted.
using UrlOpener = std::function<bool(const QUrl&)>;

// The desktop's handler (OpenUrl: the browser keeps no open file of ours).
UrlOpener DesktopUrlOpener();

// Hard limit of the information file's download, from the request to the
// last byte. The check runs in the event loop meanwhile: nothing waits.
constexpr int kUpdateDownloadTimeoutMs = 15000;

struct UpdateCheckContext {
    // Base address of the update server, an http or https address ending in
    // '/' (a missing '/' is added). Empty: no server is configured and the
    // information cannot be loaded.
    QString baseAddress;
    // The program's private temporary folder; the information file is stored
    // there as "tremora6.ini".
    QString tempDir;
    // The program's own version as "major.minor.release" (OwnVersionText).
    QString ownVersion;
    int timeoutMs = kUpdateDownloadTimeoutMs;
    // Empty: the desktop's browser.
    UrlOpener openUrl;
    // Closes the splash window if it is still shown (may be empty).
    std::function<void()> closeSplash;
};

enum class UpdateCheckResult {
    InfoUnavailable, // the information could not be loaded or used
    TimedOut, // the server did not answer within the time limit
    UpToDate, // no newer version on the server
    Declined, // a newer version exists; the user said No
    EndProgram, // the user said Yes and the download was handed to the
                // browser: the caller closes the main window now
};

// "%d.%d.%d" of the program's version.
QString OwnVersionText(int major, int minor, int release);

// Value of a version text: major * 2^24 + minor * 2^16 + release as a signed
// 32-bit number. A part that is not a decimal number resets the running value
// to 0, and a text with only two parts yields just its last part.
qint32 VersionValue(const QString& text);

// The download address base + package when the package is a plain relative
// path on the update server (no scheme, no "..", no "//", no leading '/',
// no '\\', no control characters) and the result is an http(s) address on
// the base address's host. Otherwise an empty QUrl.
QUrl PackageUrl(const QString& baseAddress, const QString& package);

using UpdateCheckDone = std::function<void(UpdateCheckResult)>;

// The whole check. It starts the download and returns at once; the rest
// (messages, the question, the browser) follows from the event loop, and
// done runs last with the result. Silent suppresses the messages that are
// not questions; a time-out is reported only without Silent. A check that is
// still running when another starts is dropped without a word. The check
// belongs to owner (when given): deleting the returned object or the owner
// drops it, and done is not called.
QObject* CheckForUpdates(
    bool Silent, const UpdateCheckContext& context, UpdateCheckDone done = {}, QObject* owner = nullptr);

// Starts the download of the information file to UpdateInfoDatei; done gets
// Done when the file holds a non-empty "Version" in section "VersionCheck",
// TimedOut when the server did not answer in time, Failed otherwise. The
// returned transfer behaves as GetInetFile's.
QObject* LoadInfoFile(
    const QString& UpdateInfoDatei, const UpdateCheckContext& context, InetDone done, QObject* owner = nullptr);

// Reads "Version" and "Package" of section "VersionCheck" from Datei, deletes
// the file and returns whether ownVersion is below the file's version.
// NewVersion gets the "Version" text; DownloadSource the package's address
// (PackageUrl), empty when the package is missing or not acceptable.
bool CheckVersion(const QString& Datei, const QString& baseAddress, const QString& ownVersion,
                  QString& DownloadSource, QString& NewVersion);

}  // namespace t6
