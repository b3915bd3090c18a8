#include "messages.h"

#include <cstdio>
#include <utility>

namespace t6 {
namespace {
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}
}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

MessageAnswer DefaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoDefaultNo:
        return MessageAnswer::No;
    }
    return MessageAnswer::Ok;
}

MessageAnswer ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons)
{
    if (Handler())
        return Handler()(kind, text, buttons);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return DefaultAnswer(buttons);
}

}  // namespace t6
