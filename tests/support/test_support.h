#pragma once
// Helpers shared by the tests: a private temporary folder per test and a
// recorder for the messages the code would show the user.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/common/messages.h"

namespace t6test {

// A fresh temporary folder that is removed when the object goes out of scope.
class TempDir {
public:
    TempDir();
    QString path() const;
    QString file(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Records every message shown through t6::ShowMessage while it lives, and
// answers each with the next queued answer (default: the first button).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    void queueAnswer(t6::MessageAnswer answer);

    struct Entry {
        t6::MessageKind kind;
        QString text;
        t6::MessageButtons buttons = t6::MessageButtons::Ok;
    };
    std::vector<Entry> messages;

private:
    std::vector<t6::MessageAnswer> answers_;
    t6::MessageHandler previous_;
};

}  // namespace t6test
