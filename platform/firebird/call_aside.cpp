#include "platform/firebird/call_aside.h"

#include "platform/common/left_behind.h"
#include "platform/common/threads.h"
#include "platform/firebird/database.h"
#include "platform/firebird/fb_internal.h"

#include <ibase.h>

#include <exception>
#include <optional>
#include <vector>

namespace t6::fb {

void CallAsideRecord::setStep(int step)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    step_ = step;
}

int CallAsideRecord::step() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return step_;
}

DatabaseError InUseAsideError()
{
    DatabaseError e(QStringLiteral("Die Verbindung zur Datenbank wartet noch auf den Datenbankserver (Speichern oder "
                                   "Verbindungsaufbau); dieser Schritt wurde deshalb nicht ausgeführt. Wiederholen Sie "
                                   "ihn, wenn Tremora 6 nicht mehr wartet."));
    e.setCodes({ isc_att_handle_busy });
    return e;
}

bool IsInUseAside(const DatabaseError& e)
{
    return e.has(isc_att_handle_busy);
}

void CallAside(Database& db, const std::function<void(CallAsideRecord&)>& call,
    const std::function<void(const CallAsideRecord&)>& poll)
{
    struct Loss {
        bool changePending;
        bool inCommit;
    };
    // Written by the call's thread and read here only after it has ended.
    std::vector<Loss> losses;
    CallAsideRecord record;
    std::exception_ptr callFailed;
    std::exception_ptr pollFailed;
    {
        // Installed before the helper starts and put back after it has
        // ended: the handler slot is not touched while the call runs.
        const ConnectionLostHandlerScope noted(
            [&losses](bool changePending) { losses.push_back({ changePending, LostDuringCommit() }); });
        // Lent before the helper starts and given back once its end is
        // known here, before the losses are told: no use of this thread
        // slips in between.
        detail::CallWatch& watch = detail::DatabaseAccess::Watch(db);
        watch.lend();
        const struct GiveBack {
            detail::CallWatch& watch;
            ~GiveBack() { watch.giveBack(); }
        } giveBack { watch };
        const auto work = [&call, &record, &watch](const AsideContext&) {
            watch.take();
            // Handed back by the call's thread as it ends: what waits for
            // the connection on this thread (a release in the poll) goes on.
            const struct HandBack {
                detail::CallWatch& watch;
                ~HandBack() { watch.handBack(); }
            } handBack { watch };
            call(record);
        };
        std::optional<AsideWork> aside;
        try {
            aside.emplace(work, AsideWork::Step(), AsideWork::Start::Aside);
        } catch (const ThreadNotStarted&) {
            aside.emplace(work, AsideWork::Step(), AsideWork::Start::Here);
        }
        std::function<void()> polled;
        if (poll)
            polled = [&poll, &record, &pollFailed] {
                try {
                    poll(record);
                } catch (...) {
                    if (!pollFailed)
                        pollFailed = std::current_exception();
                }
            };
        try {
            aside->Wait(polled);
        } catch (...) {
            callFailed = std::current_exception();
        }
    }
    // The caller's handler hears each loss as the layer tells it.
    for (const Loss& loss : losses)
        detail::NotifyConnectionLost(loss.changePending, loss.inCommit);
    if (callFailed)
        std::rethrow_exception(callFailed);
    if (pollFailed)
        std::rethrow_exception(pollFailed);
}

} // namespace t6::fb
