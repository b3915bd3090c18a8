// The update check against a small HTTP server on 127.0.0.1 that answers each
// request with a canned response (or not at all).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "core/update/inet_file.h"
#include "core/update/update_check.h"
#include "test_support.h"

namespace {

using t6::MessageAnswer;
using t6::MessageKind;
using t6::UpdateCheckResult;

// Every version comparison below is made against this value, whose VersionValue is (6 << 24) + (2
// << 16) + 15.
const QString kOwnVersion = QStringLiteral("6.2.15");
// The one text the non-silent check shows for any download or reading failure, whether from the
// server, the base address or the file's content.
const QString kNotLoaded = QString::fromUtf8(
    "Updateinformationen können nicht geladen werden. Bitte überprüfen Sie die Internetverbindung.");
const QString kUpToDate = QString::fromUtf8("Die Anwendung ist bereits auf dem neuesten Stand.");

// Content-Length is the exact body size and the connection closes afterwards, so the client can
// tell when the body is complete.
QByteArray HttpOk(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Builds the file the check reads: a [VersionCheck] section with Version and Package keys and CRLF
// line ends.
QByteArray InfoFile(const QByteArray& version, const QByteArray& package = "Download/Tremora6_Setup.exe")
{
    return "[VersionCheck]\r\nVersion=" + version + "\r\nPackage=" + package + "\r\n";
}

// Answers every request with the response set for its path (404 otherwise);
// with `mute` set it accepts connections and never answers.
class FakeUpdateServer {
public:
    FakeUpdateServer()
    {
        // Port 0 lets the system choose a free port, and base() reads it back, so tests never
        // clash over a fixed port.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }

    // The information file is requested as base() plus "Download/tremora6.txt", which is the path
    // info() serves.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/tremora/").arg(server_.serverPort()); }
    // The raw bytes go out unchanged, so a test can send broken HTTP. A later call for the same
    // path replaces the earlier response.
    void respond(const QByteArray& path, const QByteArray& raw) { responses_[path] = raw; }
    void info(const QByteArray& body) { respond("/tremora/Download/tremora6.txt", HttpOk(body)); }

    // Read when a request's head has arrived, not when the connection opens, so a change applies
    // to requests whose head comes in later.
    bool mute = false;
    // Filled even while muted, which lets tests count requests that got no answer.
    std::vector<QByteArray> requests;  // the head of every request, as received

private:
    void accept()
    {
        // Takes every connection waiting, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Shared by the lambda's copies so that a request arriving in pieces builds up across
            // readyRead calls.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // Nothing is answered until the blank line that ends the headers. Any request body
                // is ignored.
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                requests.push_back(buffer->left(end));
                if (mute)
                    return;
                // The request line "GET /path HTTP/1.1" split on spaces gives the path as its
                // second piece. A line without one gives an empty path and so the 404.
                const QByteArray path = buffer->split(' ').value(1);
                socket->write(responses_.value(
                    path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
                // Data already written is still sent before the socket closes, and the close marks
                // the end for a response that has no usable Content-Length.
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
    QHash<QByteArray, QByteArray> responses_;
};

// The download to its end.
bool Fetch(const QString& url, const QString& file, qint64 maxBytes = t6::kInetFileMaxBytes)
{
    // The outcome may be set inside GetInetFile itself, for example when the address is refused at
    // once.
    std::optional<t6::InetOutcome> outcome;
    QEventLoop loop;
    t6::GetInetFile(url, file, 5000, maxBytes, [&](t6::InetOutcome o) {
        outcome = o;
        loop.quit();
    });
    // Calling exec after a quit that has already happened would never return, so the loop runs
    // only when the callback has not fired yet.
    if (!outcome)
        loop.exec();
    return *outcome == t6::InetOutcome::Done;
}

struct CheckRun {
    UpdateCheckResult result;
    std::vector<QUrl> opened;
    int splashClosed = 0;
    std::vector<t6test::MessageRecorder::Entry> messages;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    t6::UpdateCheckContext context(const QString& base, std::vector<QUrl>* opened, int* splash)
    {
        t6::UpdateCheckContext c;
        c.baseAddress = base;
        c.tempDir = temp.path();
        c.ownVersion = kOwnVersion;
        c.timeoutMs = 5000;
        // Records each address and reports success. The test about refused addresses replaces this
        // with a function that returns false.
        c.openUrl = [opened](const QUrl& url) {
            opened->push_back(url);
            return true;
        };
        // Counts the calls, so tests can check that the splash is closed exactly once before the
        // update question.
        c.closeSplash = [splash] { ++*splash; };
        return c;
    }

    CheckRun run(bool silent, const QString& base, std::vector<MessageAnswer> answers = {}, int timeoutMs = 5000)
    {
        CheckRun r;
        t6test::MessageRecorder recorder;
        // Answers are queued in order for the confirmations the check asks. Runs without answers
        // expect no question.
        for (MessageAnswer a : answers)
            recorder.queueAnswer(a);
        auto c = context(base, &r.opened, &r.splashClosed);
        c.timeoutMs = timeoutMs;
        r.result = Finish(silent, c);
        r.messages = recorder.messages;
        return r;
    }

    // Runs a check to its end in a loop of the test's own.
    static UpdateCheckResult Finish(bool silent, const t6::UpdateCheckContext& c)
    {
        std::optional<UpdateCheckResult> result;
        QEventLoop loop;
        // The same reasoning as in Fetch: the callback may run before CheckForUpdates returns.
        t6::CheckForUpdates(silent, c, [&](UpdateCheckResult r) {
            result = r;
            loop.quit();
        });
        if (!result)
            loop.exec();
        return *result;
    }

    // The downloaded information file is stored under this name in tempDir. Whether it still
    // exists tells whether the check read and deleted it.
    QString infoPath() const { return temp.file("tremora6.ini"); }

    t6test::TempDir temp;
    FakeUpdateServer server;
};

TEST(VersionValue, ComputesPartsAndResetsOnBadParts)
{
    struct Case {
        const char* text;
        qint32 value;
    } cases[] = {
        {"6.2.15", (6 << 24) + (2 << 16) + 15},
        {"6.10.0", (6 << 24) + (10 << 16)},
        {"0.0.0", 0},
        {"7.1", 1},          // the minor part cannot be read: only the last part counts
        {"7", 7},            // no '.' at all: the first two parts are empty
        {"6.x.3", 3},        // a failing part loses what came before it
        {"6.2.x", 0},
        {"x.2.3", (2 << 16) + 3},
        {"6.2.3.4", 0},      // "3.4" is not a number
        {"", 0},
        {"127.0.0", 127 << 24},
        {"128.0.0", qint32(0x80000000u)},  // wraps like the 32-bit shift: negative
    };
    // The value is (major << 24) + (minor << 16) + patch. The odd cases show that a part which
    // cannot be read resets the running value, so only the parts after the last bad one count.
    for (const Case& c : cases)
        EXPECT_EQ(t6::VersionValue(QString::fromLatin1(c.text)), c.value) << c.text;
    // "6.2.15" gives 100663296 + 131072 + 15 = 100794383, and "6.10.0" gives 100663296 + 655360 =
    // 101318656, which is larger, whereas comparing the texts would put "6.10" first.
    EXPECT_LT(t6::VersionValue("6.2.15"), t6::VersionValue("6.10.0"));  // numbers, not text
    EXPECT_EQ(t6::OwnVersionText(6, 2, 15), "6.2.15");
}

TEST(PackageUrl, AcceptsOnlyPlainPathsOnTheUpdateServer)
{
    const QString base = "https://updates.example.com/tremora/";
    // The package path is appended to the base address, which ends in '/'.
    EXPECT_EQ(t6::PackageUrl(base, "Download/Tremora6_Setup_6.2.16.exe"),
              QUrl("https://updates.example.com/tremora/Download/Tremora6_Setup_6.2.16.exe"));
    EXPECT_EQ(t6::PackageUrl("https://updates.example.com/tremora", "Download/a.exe"),
              QUrl("https://updates.example.com/tremora/Download/a.exe"));  // the missing '/' is added
    EXPECT_EQ(t6::PackageUrl(base, "Download/Tremora 6 Setup.exe").host(), "updates.example.com");

    // Rejected forms: empty paths, other hosts, scheme-relative paths, other schemes, absolute or
    // drive paths, empty or ".." segments, backslashes, and control characters such as CR, LF and
    // tab.
    for (const char* bad : {"", "https://evil.example.com/x.exe", "http://evil.example.com/x.exe",
                            "//evil.example.com/x.exe", "Download//x.exe", "../x.exe", "Download/../../x.exe",
                            "..", "/etc/passwd", "file:///etc/passwd", "javascript:alert(1)", "C:/setup.exe",
                            "mailto:a@b.c", "Download\\x.exe", "\\\\evil\\share\\x.exe", "Download/x.exe\r\nX: y",
                            "Download/x\t.exe"})
        EXPECT_FALSE(t6::PackageUrl(base, QString::fromLatin1(bad)).isValid()) << bad;

    // The base address itself must be an http(s) address with a host.
    for (const char* badBase : {"", "ftp://updates.example.com/", "file:///srv/updates/", "updates.example.com/",
                                "javascript:alert(1)//"})
        EXPECT_FALSE(t6::PackageUrl(QString::fromLatin1(badBase), "Download/a.exe").isValid()) << badBase;
}

TEST_F(UpdateCheckTest, ComparesServerVersionWithOwnVersion)
{
    struct Case {
        const char* serverVersion;
        bool newer;
    } cases[] = {
        {"6.2.16", true}, {"6.10.0", true}, {"7.0.0", true},  {"6.2.15", false},
        {"6.2.14", false}, {"6.1.99", false}, {"7.1", false}, {"6.x.99", false},
    };
    // The same server and fixture serve every case, and server.info replaces the previous file for
    // each one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverVersion);
        server.info(InfoFile(c.serverVersion));
        const CheckRun r = run(false, server.base(), {MessageAnswer::No});
        ASSERT_EQ(r.messages.size(), 1u);
        if (c.newer) {
            EXPECT_EQ(r.result, UpdateCheckResult::Declined);
            EXPECT_EQ(r.messages[0].kind, MessageKind::Confirmation);
            EXPECT_EQ(r.messages[0].text,
                      QString::fromUtf8("Eine neue Programmversion (%1) von Tremora6 ist verfügbar. "
                                        "Möchten Sie diese herunterladen?")
                          .arg(QString::fromLatin1(c.serverVersion)));
            // The splash is closed only when a question is about to be shown.
            EXPECT_EQ(r.splashClosed, 1);
        } else {
            EXPECT_EQ(r.result, UpdateCheckResult::UpToDate);
            EXPECT_EQ(r.messages[0].kind, MessageKind::Information);
            EXPECT_EQ(r.messages[0].text, kUpToDate);
            EXPECT_EQ(r.splashClosed, 0);
        }
        EXPECT_TRUE(r.opened.empty());
        // After a successful read the downloaded file is deleted, whatever the outcome.
        EXPECT_FALSE(QFile::exists(infoPath()));  // read and deleted
    }
}

TEST_F(UpdateCheckTest, SilentCheckShowsOnlyTheQuestion)
{
    server.info(InfoFile("6.2.15"));
    // A silent check that finds no newer version shows nothing at all.
    EXPECT_EQ(run(true, server.base()).messages.size(), 0u);

    server.info(InfoFile("6.2.16"));
    const CheckRun r = run(true, server.base(), {MessageAnswer::No});
    EXPECT_EQ(r.result, UpdateCheckResult::Declined);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, MessageKind::Confirmation);
}

TEST_F(UpdateCheckTest, YesHandsThePackageAddressToTheBrowserAndEndsTheProgram)
{
    server.info(InfoFile("6.2.16", "Download/Tremora6_Setup_6.2.16.exe"));
    const CheckRun r = run(false, server.base(), {MessageAnswer::Yes});
    EXPECT_EQ(r.result, UpdateCheckResult::EndProgram);
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_EQ(r.opened[0], QUrl(server.base() + "Download/Tremora6_Setup_6.2.16.exe"));
    // The package itself is never fetched: only the information file was.
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_TRUE(server.requests[0].startsWith("GET /tremora/Download/tremora6.txt HTTP/1.1"));

    // The program ends even when the desktop refuses the address.
    std::vector<QUrl> opened;
    int splash = 0;
    auto c = context(server.base(), &opened, &splash);
    // The desktop refuses the address.
    c.openUrl = [](const QUrl&) { return false; };
    t6test::MessageRecorder recorder;
    recorder.queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(Finish(true, c), UpdateCheckResult::EndProgram);
}

TEST_F(UpdateCheckTest, ReadsSectionsAndKeysWithoutRegardToCase)
{
    // The [Other] section and the second [VersionCheck] are both ignored: the first section whose
    // name matches in any case supplies Version and Package. Spaces around keys and values and the
    // quotes around Package are removed.
    server.info("; update information\r\n[Other]\r\nVersion=9.9.9\r\nPackage=Other/x.exe\r\n"
                "[versioncheck]\r\n  VERSION = 6.3.0 \r\npackage=\"Download/Tremora 6.3.exe\"\r\n"
                "[VersionCheck]\r\nVersion=8.0.0\r\n");
    const CheckRun r = run(false, server.base(), {MessageAnswer::Yes});
    EXPECT_EQ(r.result, UpdateCheckResult::EndProgram);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_TRUE(r.messages[0].text.contains("(6.3.0)")) << r.messages[0].text.toStdString();
    ASSERT_EQ(r.opened.size(), 1u);
    // QUrl::path() gives the path decoded, so the space appears as it was written in Package.
    EXPECT_EQ(r.opened[0].path(), "/tremora/Download/Tremora 6.3.exe");
}

TEST_F(UpdateCheckTest, BadPackageIsNeverOffered)
{
    for (const char* package : {"https://evil.example.com/Tremora6.exe", "../../Tremora6.exe",
                                "//evil.example.com/Tremora6.exe", "file:///tmp/Tremora6.exe", ""}) {
        SCOPED_TRACE(package);
        server.info(InfoFile("6.2.16", package));
        CheckRun r = run(false, server.base());
        // A package address that PackageUrl rejects counts like an unreadable file, so there is no
        // question, only the error, and silence in silent mode.
        EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
        EXPECT_TRUE(r.opened.empty());
        ASSERT_EQ(r.messages.size(), 1u);  // no question, only the error
        EXPECT_EQ(r.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(r.messages[0].text, kNotLoaded);

        r = run(true, server.base());
        EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_TRUE(r.opened.empty());
    }
}

TEST_F(UpdateCheckTest, UnusableAnswersGiveTheErrorOrSilence)
{
    const QByteArray body = InfoFile("6.2.16");
    struct Case {
        const char* name;
        QByteArray raw;
    } cases[] = {
        {"no Content-Length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
        {"Content-Length not a number", "HTTP/1.1 200 OK\r\nContent-Length: many\r\nConnection: close\r\n\r\n" + body},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n" + body},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"},
        {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"no Version", HttpOk("[VersionCheck]\r\nPackage=Download/x.exe\r\n")},
        {"empty Version", HttpOk("[VersionCheck]\r\nVersion=\r\nPackage=Download/x.exe\r\n")},
        {"Version in another section", HttpOk("[Other]\r\nVersion=7.0.0\r\n")},
        {"too large", HttpOk(body + QByteArray(100 * 1024, ';'))},
        {"not HTTP", "hello\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.respond("/tremora/Download/tremora6.txt", c.raw);
        CheckRun r = run(false, server.base());
        EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(r.messages[0].text, kNotLoaded);
        r = run(true, server.base());
        EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_TRUE(r.opened.empty());
    }
}

TEST_F(UpdateCheckTest, EmptyOrUnusableBaseAddress)
{
    for (const QString& base : {QString(), QString("   "), QString("ftp://127.0.0.1/"), QString("not an address")}) {
        SCOPED_TRACE(base.toStdString());
        CheckRun r = run(true, base);
        EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
        EXPECT_TRUE(r.messages.empty());
        r = run(false, base);
        EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].text, kNotLoaded);
    }
    // None of these bases leads to a request, so each is refused before any connection is made.
    EXPECT_TRUE(server.requests.empty());
}

// A server that accepts and never answers: the check returns at once, the
// event loop (and with it the window and the program's timers) runs on until
// the time limit, then the silent check says nothing and the menu's check
// names the time-out.
TEST_F(UpdateCheckTest, ServerThatDoesNotAnswerNeverBlocksAndTimesOut)
{
    server.mute = true;
    for (bool silent : { true, false }) {
        SCOPED_TRACE(silent);
        t6test::MessageRecorder recorder;
        std::vector<QUrl> opened;
        int splash = 0;
        auto c = context(server.base(), &opened, &splash);
        // 600 ms appears in the message below as "1 s".
        c.timeoutMs = 600;

        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        // Ticks every 10 ms while the event loop runs, to show that the loop was never blocked.
        timer.start(10);
        std::optional<UpdateCheckResult> result;
        QEventLoop loop;
        t6::CheckForUpdates(silent, c, [&](UpdateCheckResult r) {
            result = r;
            loop.quit();
        });
        EXPECT_FALSE(result.has_value()); // nothing waited for the server
        // No tick yet, because no event loop has run since the timer started.
        EXPECT_EQ(ticks, 0);
        loop.exec();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, UpdateCheckResult::TimedOut);
        // The timer fired all along: far more than a blocked loop allows.
        EXPECT_GT(ticks, 10);
        if (silent) {
            EXPECT_TRUE(recorder.messages.empty());
        } else {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(recorder.messages[0].text,
                QString::fromUtf8("Der Update-Server antwortet nicht (Zeitüberschreitung nach 1 s). Bitte "
                                  "versuchen Sie es später noch einmal."));
        }
    }
    // One request for each of the two checks, recorded even though neither was answered.
    EXPECT_EQ(server.requests.size(), 2u);
}

// The window that started the check goes, or another check starts: the
// dropped check says nothing and calls nobody.
TEST_F(UpdateCheckTest, DroppedCheckStaysSilent)
{
    server.mute = true;
    t6test::MessageRecorder recorder;
    std::vector<QUrl> opened;
    int splash = 0;
    auto c = context(server.base(), &opened, &splash);
    c.timeoutMs = 300;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    t6::CheckForUpdates(
        false, c, [&calls](UpdateCheckResult) { ++calls; }, owner.get());
    owner.reset();
    // Dropped once Finish below starts a further check.
    t6::CheckForUpdates(false, c, [&calls](UpdateCheckResult) { ++calls; }); // will be dropped
    // Mute is read when a request's head arrives, which may be inside Finish's loop, so the
    // earlier checks' requests may also be answered. Either way they must stay silent.
    server.mute = false;
    server.info(InfoFile("6.2.15"));
    EXPECT_EQ(Finish(false, c), UpdateCheckResult::UpToDate);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600) // past the dropped checks' time limit
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    // The single message comes from the check run through Finish.
    EXPECT_EQ(recorder.messages[0].text, kUpToDate);
}

TEST_F(UpdateCheckTest, ClosedPortFailsWithoutWaitingForTheTimeOut)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    // Closing the probe leaves a local port that refuses connections, so the check fails without
    // waiting out its 5000 ms limit.
    probe.close();
    const CheckRun r = run(false, QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(r.result, UpdateCheckResult::InfoUnavailable);
    ASSERT_EQ(r.messages.size(), 1u);
}

TEST_F(UpdateCheckTest, GetInetFileWritesExactlyTheContentAndKeepsOldFileOnFailure)
{
    QByteArray body;
    for (int i = 0; i < 3000; ++i)
        body += char(i % 251);  // binary, longer than one read
    server.respond("/tremora/blob", HttpOk(body));
    const QString target = temp.file("blob.bin");
    ASSERT_TRUE(Fetch(server.base() + "blob", target));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    f.close();

    // A failed download leaves the previous file as it was.
    EXPECT_FALSE(Fetch(server.base() + "missing", target));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    f.close();

    // Only 100 bytes are allowed here, far below the 3000-byte body.
    EXPECT_FALSE(Fetch(server.base() + "blob", target, 100)); // above the size limit
    EXPECT_FALSE(Fetch("file://" + target, temp.file("copy.bin"))); // only http(s)
    EXPECT_FALSE(QFile::exists(temp.file("copy.bin")));
    // The target folder does not exist, so the file cannot be written.
    EXPECT_FALSE(Fetch(server.base() + "blob", temp.file("no/such/folder/x")));

    // The request names the program file as client.
    ASSERT_FALSE(server.requests.empty());
    // The first recorded request is the download of the blob.
    EXPECT_TRUE(server.requests[0].contains("User-Agent: t6_update_test")) << server.requests[0].toStdString();
}

TEST_F(UpdateCheckTest, InfoFileStaysAfterAFailedReadAndIsReplacedNextTime)
{
    // No Version key, so the reading fails.
    server.info("[VersionCheck]\r\nPackage=Download/x.exe\r\n");
    EXPECT_EQ(run(true, server.base()).result, UpdateCheckResult::InfoUnavailable);
    // After a failed read the file is kept, unlike after a successful one.
    EXPECT_TRUE(QFile::exists(infoPath()));

    server.info(InfoFile("6.2.15"));
    // The next download overwrites the kept file, and a successful read then deletes it.
    EXPECT_EQ(run(true, server.base()).result, UpdateCheckResult::UpToDate);
    EXPECT_FALSE(QFile::exists(infoPath()));
}

}  // namespace
