/*
 * Both functions run this thread's pending events for up to 50 ms; the second leaves user input
 * queued.
 */
#include "platform/ui/pending_messages.h"

#include <QCoreApplication>

namespace t6 {

void ProcessPendingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void ProcessPendingMessagesExceptInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
}

} // namespace t6
