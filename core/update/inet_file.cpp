/*
 * Downloads one HTTP or HTTPS file into memory and saves it to a local file, reporting Done,
 * Failed or TimedOut once through a callback. GetInetFile creates an InetTransfer under owner and
 * starts it. Received data is gathered as it arrives and capped at maxBytes, while a single-shot
 * timer bounds the whole transfer. Whichever comes first, the reply's finished signal or the
 * timer, calls finish, which detaches the reply, schedules deletion and then calls the callback.
 * Success needs a 2xx status and a numeric Content-Length equal to the bytes received.
 */
#include "core/update/inet_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace t6 {
namespace {

// The desktop's proxy settings, except for the machine itself.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

bool IsHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// One running download; finishes once and then deletes itself.
class InetTransfer : public QObject {
public:
    InetTransfer(const QString& fileName, qint64 maxBytes, InetDone done, QObject* owner)
        : QObject(owner)
        , fileName_(fileName)
        , maxBytes_(maxBytes)
        , done_(std::move(done))
    {
    }

    void start(const QUrl& url, int timeoutMs)
    {
        if (!IsHttpUrl(url) || fileName_.isEmpty()) {
            // The outcome always comes from the event loop.
            QTimer::singleShot(0, this, [this] { finish(InetOutcome::Failed); });
            return;
        }
        manager_.setProxyFactory(new SystemProxyFactory); // the manager owns it
        // Redirects are followed except those that go from https to http.
        manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkRequest request(url);
        request.setHeader(
            QNetworkRequest::UserAgentHeader, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // Uncompressed, so that Content-Length counts the bytes we receive.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);

        reply_ = manager_.get(request);
        connect(reply_, &QNetworkReply::readyRead, this, [this] {
            content_ += reply_->readAll();
            // For example, with maxBytes 1000, chunks of 600 and 600 give 1200, so the reply is
            // aborted. The abort emits finished, and Outcome then sees tooLarge_.
            if (content_.size() > maxBytes_) {
                tooLarge_ = true;
                reply_->abort();
            }
        });
        connect(reply_, &QNetworkReply::finished, this, [this] { finish(Outcome()); });
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] { finish(InetOutcome::TimedOut); });
        // A timeout of zero or less starts a zero-length timer, so the transfer times out once the
        // event loop runs, unless it has already finished.
        deadline_.start(timeoutMs > 0 ? timeoutMs : 0);
    }

    ~InetTransfer() override
    {
        // Reached when the owner deletes the transfer before it finishes. The reply is detached
        // before the abort so its finished signal cannot reach this dying object, and the callback
        // is never called.
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
            delete reply_;
        }
    }

private:
    InetOutcome Outcome()
    {
        if (tooLarge_ || reply_->error() != QNetworkReply::NoError)
            return InetOutcome::Failed;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return InetOutcome::Failed;
        // Takes whatever data arrived after the last readyRead.
        content_ += reply_->readAll();
        // The answer must announce its length as a number, and deliver it whole.
        if (!reply_->hasRawHeader("Content-Length"))
            return InetOutcome::Failed;
        bool ok = false;
        const qint64 declared = reply_->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        // For example, a Content-Length of 500 with 480 bytes received fails, as does any declared
        // length above maxBytes.
        if (!ok || declared < 0 || declared > maxBytes_ || declared != content_.size())
            return InetOutcome::Failed;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // failure leaves an existing file unchanged.
        QSaveFile file(fileName_);
        if (!file.open(QIODevice::WriteOnly))
            return InetOutcome::Failed;
        if (file.write(content_) != content_.size()) {
            file.cancelWriting();
            return InetOutcome::Failed;
        }
        return file.commit() ? InetOutcome::Done : InetOutcome::Failed;
    }

    void finish(InetOutcome outcome)
    {
        // Both the timer and the reply can report, and only the first report counts.
        if (finished_)
            return;
        finished_ = true;
        deadline_.stop();
        if (reply_) {
            // Disconnected before the abort, so the finished signal the abort emits does not call
            // back into this object.
            reply_->disconnect(this);
            reply_->abort();
            reply_ = nullptr; // the manager deletes it
        }
        // The callback may delete the owner: this lives on until the event
        // loop deletes it.
        setParent(nullptr);
        deleteLater();
        // Moved out, so done_ is empty afterwards and the callback object lives on the stack while
        // it runs.
        const InetDone done = std::move(done_);
        if (done)
            done(outcome);
    }

    QString fileName_;
    qint64 maxBytes_;
    InetDone done_;
    QNetworkAccessManager manager_;
    QNetworkReply* reply_ = nullptr;
    QTimer deadline_;
    QByteArray content_;
    bool tooLarge_ = false;
    bool finished_ = false;
};

} // namespace

// The returned object can be deleted to cancel the download; its destructor aborts the reply and
// the callback is not called.
QObject* GetInetFile(
    const QString& fileURL, const QString& FileName, int timeoutMs, qint64 maxBytes, InetDone done, QObject* owner)
{
    auto* transfer = new InetTransfer(FileName, maxBytes, std::move(done), owner);
    transfer->start(QUrl(fileURL), timeoutMs);
    return transfer;
}

}  // namespace t6
