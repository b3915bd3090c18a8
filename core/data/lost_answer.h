#pragma once
// A change whose connection to the server breaks on the way is looked at
// again before the user hears of it: the server may have stored it (the
// commit reached it, only its answer was lost), or dropped it with the
// broken connection. The writer connects again, looks whether its change
// is there, and says what it found in one message; only a change that is
// verifiably not there is called "not saved". When the lost call was the
// commit, the look waits until the server has ended that commit (it may
// still be running there after the workstation gave up on it): rows looked
// at earlier could show a change as missing that appears a moment later.
#include <QString>

#include "platform/firebird/database.h"

namespace t6 {

class TDM1;

// While it lives, a connection lost in the caller's work is the caller's to
// tell: the program's own handling of a lost connection
// (fb::SetConnectionLostHandler) is held back and runs only when the caller
// hands over (Reconnect failing, or HandOver).
class LostConnectionScope {
public:
    LostConnectionScope();
    LostConnectionScope(const LostConnectionScope&) = delete;
    LostConnectionScope& operator=(const LostConnectionScope&) = delete;

    bool Lost() const { return lost_; }
    // The lost call was the commit of the change: it may be stored.
    bool AnswerLost() const { return answerLost_; }

    // After a loss: connects dm again (dropping the broken connection) and
    // reopens its datasets; when the lost call was a commit, first waits
    // for the server to end it (TDM1::Reconnect). When the server does not
    // answer or the database is shut down, the program's handling takes
    // over (HandOver) and this returns false.
    bool Reconnect(TDM1& dm);
    // After Reconnect: the lost call was a commit that the server had not
    // ended within the wait, or whose end it could not tell. Its change may
    // be stored or may still be dropped: the rows prove nothing yet, and
    // the change must be called open, never "not saved".
    bool CommitOpen() const { return commitOpen_; }
    // Passes the loss on to the program's handling (once): what became of
    // the change could not be looked at.
    void HandOver();

private:
    bool lost_ = false;
    // A change had begun and was not yet committed when the connection
    // broke; the lost call was its commit (the change may be stored).
    bool pending_ = false;
    bool answerLost_ = false;
    bool handedOver_ = false;
    bool commitOpen_ = false;
    // Holds the program's handler back: it is held_.previous().
    fb::ConnectionLostHandlerScope held_;
};

// The sentences of a message after a loss.
// "Die Verbindung zum Datenbankserver war unterbrochen und ist wiederhergestellt."
QString ReconnectedText();
// What is said when the change could not be looked at: the server did not
// answer again (the program then ends) or broke off once more.
QString NotLookedAtText();
// What is said of a change whose commit is open (CommitOpen), in front of
// what the writer advises to look at.
QString CommitOpenText();

} // namespace t6
