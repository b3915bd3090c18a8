#pragma once
// One download over http(s) into a file, with a hard time-out.
#include <QString>

namespace t6 {

// Largest download GetInetFile accepts by default: the information file is a
// few lines.
constexpr qint64 kInetFileMaxBytes = 64 * 1024;

// Downloads fileURL (http or https only) into FileName. True on success.
// Fails on: another scheme, no answer or no complete answer within timeoutMs
// (the whole transfer, not just a pause), an error status, a response without
// a numeric Content-Length header, more than maxBytes of content, a file that
// cannot be written. FileName is replaced only after a complete download.
// While waiting, the event loop runs without user input, so windows repaint
// and the program's timers keep running.
bool GetInetFile(const QString& fileURL, const QString& FileName, int timeoutMs,
                 qint64 maxBytes = kInetFileMaxBytes);

}  // namespace t6
