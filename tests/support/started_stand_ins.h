#pragma once
// Starts a stand-in program (tests/platform/shell/fd_list.cpp) through each
// way the suite starts programs, and reads what it inherited. The stand-ins
// stay, as a viewer left open stays, until the set ends.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <vector>

#include "platform/common/child_process.h"
#include "platform/shell/shell.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace t6test {

enum class StartPath { StartProgram, OpenDocument, OpenUrl, ChildProcess, Waitable };

inline const char* StartPathName(StartPath path)
{
    switch (path) {
    case StartPath::StartProgram: return "StartProgram";
    case StartPath::OpenDocument: return "OpenDocument";
    case StartPath::OpenUrl: return "OpenUrl";
    case StartPath::ChildProcess: return "ChildProcess";
    case StartPath::Waitable: return "Waitable";
    }
    return "?";
}

class StartedStandIns {
public:
    // standIn: the stand-in program's file. The desktop's tools are replaced
    // on PATH: xdg-mime names a viewer for every type, xdg-open execs the
    // stand-in with its arguments.
    explicit StartedStandIns(const QString& standIn)
        : standIn_(standIn)
    {
        WriteTool("xdg-mime", "#!/bin/sh\necho stand-in.desktop\n");
        WriteTool("xdg-open", "#!/bin/sh\nexec \"" + QFile::encodeName(standIn) + "\" \"$@\"\n");
        env_.set("PATH", QFile::encodeName(dir_.path()) + ':' + qgetenv("PATH"));
    }
    ~StartedStandIns()
    {
        for (qint64 pid : pids_)
            ::kill(pid_t(pid), SIGKILL);
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished(10000);
        }
        for (pid_t pid : waited_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts one stand-in through `path`; false when the start failed.
    bool start(StartPath path)
    {
        const QString out = dir_.file(QStringLiteral("fds-%1").arg(outs_.size()));
        outs_ << out;
        env_.set("T6_FD_LIST_OUT", QFile::encodeName(out));
        switch (path) {
        case StartPath::StartProgram:
            return t6::StartProgram(standIn_, {}, dir_.path());
        case StartPath::OpenDocument: {
            const QString pdf = dir_.file(QStringLiteral("~tmp%1.pdf").arg(outs_.size()));
            QFile f(pdf);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF-1.2\n");
            f.close();
            return t6::OpenDocument(pdf);
        }
        case StartPath::OpenUrl:
            return t6::OpenUrl(QUrl(QStringLiteral("https://tremora.invalid/update/paket.exe")));
        case StartPath::ChildProcess: {
            auto p = std::make_unique<t6::ChildProcess>();
            p->start(standIn_, {});
            const bool started = p->waitForStarted(30000);
            processes_.push_back(std::move(p));
            return started;
        }
        case StartPath::Waitable: {
            const pid_t pid = t6::StartWaitable(standIn_, {});
            if (pid > 0)
                waited_.push_back(pid);
            return pid > 0;
        }
        }
        return false;
    }

    // What the stand-in started `index`-th (from 0) inherited: one
    // "<number> <target>" a line; waits until it has written them.
    QStringList inherited(int index)
    {
        const QString out = outs_.value(index);
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(out) && t.elapsed() < 30000)
            QThread::msleep(10);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return { QStringLiteral("<no list from the stand-in>") };
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("pid "))) {
            pids_.push_back(lines.takeFirst().mid(4).toLongLong());
        }
        return lines;
    }

    // Whether every stand-in started so far still runs.
    bool allAlive() const
    {
        for (qint64 pid : pids_)
            if (::kill(pid_t(pid), 0) != 0)
                return false;
        return true;
    }

private:
    void WriteTool(const QString& name, const QByteArray& script)
    {
        QFile tool(dir_.file(name));
        tool.open(QIODevice::WriteOnly);
        tool.write(script);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString standIn_;
    TempDir dir_;
    ScopedEnv env_;
    QStringList outs_;
    std::vector<qint64> pids_;
    std::vector<std::unique_ptr<t6::ChildProcess>> processes_;
    std::vector<pid_t> waited_;
};

inline const std::vector<StartPath>& EveryStartPath()
{
    static const std::vector<StartPath> all { StartPath::StartProgram, StartPath::OpenDocument, StartPath::OpenUrl,
        StartPath::ChildProcess, StartPath::Waitable };
    return all;
}

// Starts a stand-in through every path; each must have started and
// inherited nothing of this process.
inline void StartEveryPathExpectingNothingInherited(StartedStandIns& standIns)
{
    int index = 0;
    for (StartPath path : EveryStartPath()) {
        SCOPED_TRACE(StartPathName(path));
        ASSERT_TRUE(standIns.start(path));
        EXPECT_EQ(standIns.inherited(index++).join(QLatin1Char('\n')).toStdString(), "");
    }
}

}  // namespace t6test
