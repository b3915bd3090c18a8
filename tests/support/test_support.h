#pragma once
// Helpers shared by the tests: a private temporary folder per test, a
// recorder for the messages the code would show the user and a guard for
// environment variables.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <utility>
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

// How far this process has read `file` through a descriptor it holds open
// on it (the descriptor's position), -1 while none is open: lets a test act
// once a stream has reached a point, for example half of a backup sent.
qint64 ReadPosition(const QString& file);

// Sets and unsets environment variables for its scope and puts back what
// was there before (the previous value, or no variable) when the scope ends,
// also when a failed assertion leaves the test early: nothing set for one
// test reaches the next test of the same program.
class ScopedEnv {
public:
    ScopedEnv() = default;
    // One variable set for the scope.
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const char* name, const QByteArray& value);
    void unset(const char* name);

private:
    // Remembers what a variable held before its first change in the scope.
    void remember(const char* name);
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// While it lives, this process writes no file past `bytes`: a write beyond
// fails as on a full disk (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long savedLimit_ = 0;
    void (*savedSignal_)(int) = nullptr;
};

}  // namespace t6test
