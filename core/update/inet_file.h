#pragma once
// One download over http(s) into a file, with a hard time-out, run by the
// event loop: the caller never waits for the network.
#include <QString>

#include <functional>

class QObject;

namespace t6 {

// Largest download GetInetFile accepts by default: the information file is a
// few lines.
constexpr qint64 kInetFileMaxBytes = 64 * 1024;

enum class InetOutcome {
    Done, // FileName holds the whole answer
    Failed, // see GetInetFile
    TimedOut, // no complete answer within the time limit
};
using InetDone = std::function<void(InetOutcome)>;

// Starts downloading fileURL (http or https only) into FileName and returns
// at once; done runs once, from the event loop, with the outcome. Fails on:
// another scheme, an error status, a response without a numeric
// Content-Length header or with more than maxBytes of content, a file that
// cannot be written. Times out when the whole answer has not come within
// timeoutMs (the whole transfer, not just a pause). FileName is replaced only
// after a complete download.
// The returned transfer belongs to owner (when given) and deletes itself
// after done; deleting it, or the owner, cancels the download without done.
QObject* GetInetFile(const QString& fileURL, const QString& FileName, int timeoutMs, qint64 maxBytes, InetDone done,
    QObject* owner = nullptr);

}  // namespace t6
