/*
 * Records a lost connection during the caller's work and decides who tells of it. The handler
 * held_ installs only notes the loss; Reconnect connects again, waiting on the lost commit when
 * its answer was lost, and when that fails HandOver passes the loss once to the program's handler.
 */
#include "core/data/lost_answer.h"

#include "core/data/tdm1.h"

namespace t6 {

LostConnectionScope::LostConnectionScope()
    : held_([this](bool pending) {
        lost_ = true;
        pending_ = pending_ || pending;
        answerLost_ = answerLost_ || fb::LostDuringCommit();
    })
{
}

bool LostConnectionScope::Reconnect(TDM1& dm)
{
    // Reset on each attempt, so only the latest reconnect's finding counts.
    commitOpen_ = false;
    fb::CommitEnd end = fb::CommitEnd::Ended;
    const bool back = answerLost_ ? dm.Reconnect(dm.IBDatabase1.lastCommit(), &end) : dm.Reconnect();
    if (back) {
        // The commit is called open unless the reconnect reports it ended.
        commitOpen_ = answerLost_ && end != fb::CommitEnd::Ended;
        return true;
    }
    HandOver();
    return false;
}

void LostConnectionScope::HandOver()
{
    if (handedOver_ || !lost_)
        return;
    handedOver_ = true;
    // The program's handling runs with its own handler in place, so that a
    // loss it meets is its own.
    const fb::ConnectionLostHandler& programs = held_.previous();
    const fb::ConnectionLostHandlerScope own(programs);
    fb::CallConnectionLostHandler(programs, pending_ && !answerLost_, answerLost_);
}

QString ReconnectedText()
{
    return QStringLiteral("Die Verbindung zum Datenbankserver war unterbrochen und ist wiederhergestellt.");
}

QString NotLookedAtText()
{
    return QStringLiteral("Ob die letzte Änderung gespeichert wurde, lässt sich erst nachsehen, wenn der "
                          "Datenbankserver wieder antwortet; sehen Sie dann nach, bevor Sie sie wiederholen.");
}

QString CommitOpenText()
{
    return QStringLiteral("Die Antwort des Servers auf das Speichern ist ausgeblieben, und der Server hat das "
                          "Speichern auch nach %1 Sekunden nicht sichtbar abgeschlossen: Die Änderung kann gespeichert "
                          "sein oder noch verworfen werden.")
        .arg(TDM1::kLostCommitWaitSeconds);
}

} // namespace t6
