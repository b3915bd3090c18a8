#include "messages.h"
#include "message_open.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace t6 {
namespace {
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

int& OpenBoxes()
{
    static int open = 0;
    return open;
}

// Counts a box as open for its scope, also when its handler throws.
struct OpenBox {
    OpenBox() { ++OpenBoxes(); }
    ~OpenBox() { --OpenBoxes(); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};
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

bool MessageOpen() { return OpenBoxes() > 0; }

bool WindowOpenAbove(const QWindow* own)
{
    if (MessageOpen())
        return true;
    // The modal window shown last is the one that holds the input (none
    // in a program without windows).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QWindow* top = QGuiApplication::modalWindow();
    return top && top != own;
}

MessageAnswer ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons)
{
    if (Handler()) {
        const OpenBox open;
        return Handler()(kind, text, buttons);
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return DefaultAnswer(buttons);
}

}  // namespace t6
