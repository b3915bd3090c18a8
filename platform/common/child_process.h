#pragma once
// Every program the suite starts, waited for or left running, starts here.
// Its child keeps no open file of ours: between fork and exec it marks every
// descriptor above 2 close-on-exec, so that the database file, the engine's
// lock files and whatever the engine opens later stay with this process. A
// PDF viewer or an evaluation program left open for hours then never holds
// the database, and the next start, a backup or a restore finds it free.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace t6 {

// Runs in a child between fork and exec and only there (it calls nothing
// but what a forked child of a threaded program may call): every descriptor
// above 2 is closed when the child execs.
void KeepNoDescriptorsAcrossExec() noexcept;

// A QProcess whose child keeps no descriptor of ours above 2 (its standard
// channels are set up as the QProcess asks). Use it for every program the
// suite runs and talks to or waits for.
class ChildProcess : public QProcess {
public:
    explicit ChildProcess(QObject* parent = nullptr);
};

// Starts program with exactly these arguments (no shell: blanks, quotes and
// ';' stay part of their argument) in workingDir (empty: the current
// folder), detached: in a session of its own, reaped by the system, its
// standard channels on /dev/null, keeping no descriptor of ours. A bare
// name is looked up on PATH. Does not wait for the program. Returns whether
// it started (the program was found and executed); *pid receives its process
// id when given.
bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir = QString(),
    qint64* pid = nullptr);

}  // namespace t6
