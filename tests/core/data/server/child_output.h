#pragma once
// The output of the server tests' child processes: one line at a time on
// stdout, flushed at once so that the test reads it while the child runs.
#include <QString>

#include <cstdio>

#include "platform/common/messages.h"

namespace t6test {

inline void Out(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Every message is printed as "MESSAGE <text>" and answered with OK; with
// oneLine its line breaks become " | ".
inline void PrintMessages(bool oneLine)
{
    t6::SetMessageHandler([oneLine](t6::MessageKind, const QString& text, t6::MessageButtons) {
        Out(QStringLiteral("MESSAGE ")
            + (oneLine ? QString(text).replace(QLatin1Char('\n'), QStringLiteral(" | ")) : text));
        return t6::MessageAnswer::Ok;
    });
}

} // namespace t6test
