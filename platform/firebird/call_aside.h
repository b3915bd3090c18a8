#pragma once
// A call of a connection that the server may hold for as long as the call
// bound (a commit, a connect, the looks for another commit's end) runs on a
// helper thread, while the thread that made it keeps polling: its windows
// keep painting. The connection is lent to the call meanwhile and refuses
// every use from another thread (see Database); the call sees the
// connection as if it ran there.
#include "platform/firebird/database.h"

#include <functional>
#include <mutex>

namespace t6::fb {

// What the call and the waiting thread share, under one lock: the step the
// call has reached (set by the call, read by the poll), 0 at the start.
class CallAsideRecord {
public:
    void setStep(int step);
    int step() const;

private:
    mutable std::mutex mutex_;
    int step_ = 0;
};

// Runs `call`, which uses `db`, on a helper thread and returns or throws as
// the call does, once it has ended; meanwhile this thread calls `poll`
// every 50 ms (none: a plain wait). Until the call has ended, `db` serves
// only the call's thread: a use of it in the poll (an event, a timer, a
// job that the poll lets run) is refused with InUseAside, and a second
// CallAside on `db` as well, before the call starts. Nothing that runs in
// the poll may install a connection-lost handler.
//
// A connection lost in the call is reported on this thread: the handler
// that was installed when the call began (SetConnectionLostHandler) runs
// after the call has ended and before its error is thrown on, with what
// LostDuringCommit told on the call's thread, as if the call had run here.
// An exception of the poll is thrown once the call has ended (a call is
// never left behind: it uses the connection and the caller's frame); the
// call's own error comes first. When the system starts no thread, the call
// runs on this thread and the poll is not called.
void CallAside(Database& db, const std::function<void(CallAsideRecord&)>& call,
    const std::function<void(const CallAsideRecord&)>& poll);

// The refusal of a use of a connection lent to a call aside: kind Other,
// with the engine's code for a busy attachment (isc_att_handle_busy), what
// IsInUseAside tells by.
DatabaseError InUseAsideError();
bool IsInUseAside(const DatabaseError& e);

} // namespace t6::fb
