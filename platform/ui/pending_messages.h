#pragma once
// The long waits of a modal window (a backup run, a wait on the database
// server) let the window messages that are pending run, so that the
// windows keep painting.

namespace t6 {

// Lets pending window messages run, for at most 50 ms.
void ProcessPendingMessages();

// The same while no modal window holds the user's input off: that input
// stays pending and is delivered later.
void ProcessPendingMessagesExceptInput();

} // namespace t6
