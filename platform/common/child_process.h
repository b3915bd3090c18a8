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

#include <sys/types.h>

#include <functional>

namespace t6 {

// Runs in a child between fork and exec and only there (it calls nothing
// but what a forked child of a threaded program may call): every descriptor
// above 2 is closed when the child execs.
void KeepNoDescriptorsAcrossExec() noexcept;

// How KeepNoDescriptorsAcrossExec finds the descriptors: the kernel's range
// call, else the list in /proc/self/fd, else every number up to the limit.
// For tests: a later way is taken from the start, as on a kernel without
// the range call or a system without /proc; Range is the program's own.
enum class DescriptorMarking { Range, ListedInProc, EveryNumber };
void MarkDescriptorsForTests(DescriptorMarking way);

// A QProcess whose child keeps no descriptor of ours above 2 (its standard
// channels are set up as the QProcess asks). Use it for every program the
// suite runs and talks to or waits for.
//
// It is a QProcess only inside: what of QProcess could start a program
// without the closing (startDetached, which skips the child modifier, the
// static starts, a child modifier put in place of ours, startCommand's
// splitting of a command line) is not reachable through it, nor through a
// QProcess& or QObject* made of it. A caller's own child modifier runs
// before the closing, which still follows it (see setChildProcessModifier).
class ChildProcess : private QProcess {
public:
    explicit ChildProcess(QObject* parent = nullptr);

    // Runs `modifier` in the child between fork and exec, followed by the
    // closing of our descriptors (so that whatever the modifier does, a
    // change of user among it, nothing of ours reaches the program).
    void setChildProcessModifier(const std::function<void(void)>& modifier);

    using QProcess::start;
    using QProcess::kill;
    using QProcess::terminate;
    using QProcess::close;
    using QProcess::closeReadChannel;
    using QProcess::closeWriteChannel;
    using QProcess::setStandardInputFile;
    using QProcess::setStandardOutputFile;
    using QProcess::setStandardErrorFile;
    using QProcess::setProgram;
    using QProcess::program;
    using QProcess::setArguments;
    using QProcess::arguments;
    using QProcess::setWorkingDirectory;
    using QProcess::workingDirectory;
    using QProcess::setProcessEnvironment;
    using QProcess::processEnvironment;
    using QProcess::setEnvironment;
    using QProcess::environment;
    using QProcess::setProcessChannelMode;
    using QProcess::processChannelMode;
    using QProcess::setInputChannelMode;
    using QProcess::setReadChannel;
    using QProcess::state;
    using QProcess::error;
    using QProcess::errorString;
    using QProcess::processId;
    using QProcess::exitCode;
    using QProcess::exitStatus;
    using QProcess::waitForStarted;
    using QProcess::waitForReadyRead;
    using QProcess::waitForBytesWritten;
    using QProcess::waitForFinished;
    using QProcess::readAllStandardOutput;
    using QProcess::readAllStandardError;
    using QProcess::readAll;
    using QProcess::readLine;
    using QProcess::peek;
    using QProcess::read;
    using QProcess::canReadLine;
    using QProcess::bytesAvailable;
    using QProcess::bytesToWrite;
    using QProcess::atEnd;
    using QProcess::isOpen;
    using QProcess::isReadable;
    using QProcess::isWritable;
    using QProcess::write;

    // The names of QProcess's states and results, as callers use them.
    using QProcess::ProcessState;
    using QProcess::ProcessError;
    using QProcess::ExitStatus;
    using QProcess::ProcessChannel;
    using QProcess::ProcessChannelMode;
    using QProcess::NotRunning;
    using QProcess::Starting;
    using QProcess::Running;
    using QProcess::NormalExit;
    using QProcess::CrashExit;
    using QProcess::MergedChannels;
    using QProcess::SeparateChannels;
    using QProcess::ForwardedErrorChannel;
    using QProcess::StandardOutput;
    using QProcess::StandardError;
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

// Starts program with exactly these arguments (no shell; a bare name is
// looked up on PATH) as a child that the caller waits for itself, with
// waitpid or wait4, and must: for children whose waiting Qt may not do (a
// test's server under the thread sanitizer, a benchmark that reads what
// its child used). environment: every "NAME=value" of the child, empty for
// this process's own. input, output, error: descriptors above 2 that
// become the child's standard channels, -1 for /dev/null (the same
// descriptor may serve output and error). The child keeps no other
// descriptor of ours, and starts with default signals and none blocked.
// Returns its process id, or -1 with errno set when it did not start (the
// program was not found or could not be executed).
pid_t StartWaitable(const QString& program, const QStringList& arguments, const QStringList& environment = {},
    int input = -1, int output = -1, int error = -1);

}  // namespace t6
