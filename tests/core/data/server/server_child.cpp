// The program tremora6 as a workstation of the server tests: it starts as
// app/main.cpp starts it (database from TREMORA_DB_PATH and its login).
//
//   server_child PATIENT            once it runs, saves measurements of the
//                                   patient one after the other as a
//                                   measurement window saves them, printing
//                                   "saved N" after each; a failed save is
//                                   shown as the windows show it
//   server_child PATIENT commands   once it runs ("RUNNING"), reads lines from
//                                   stdin: "save" stores a measurement of the
//                                   patient through the windows' row writer
//                                   with the device "Stavolin 515" ("saved
//                                   COUNTER", or the error shown),
//                                   "quit" closes the main window,
//                                   "lose-answer" holds back the server's
//                                   answer to the next commit until a call
//                                   bound of 3 s ends the call (the commit
//                                   is done on the server; "HOLDING"),
//                                   "save-pattern"
//                                   saves a pattern row of the patient with
//                                   a plain commit ("saved-pattern"),
//                                   "restore ARCHIVE STEP" runs a restore
//                                   through the backup window: at STEP it
//                                   prints "at STEP" and waits for a line
//                                   ("go") before it goes on
//
// With T6_CHILD_HOLD_MESSAGES set, every message waits for a line ("ok")
// after it is printed, as a user who reads it.
//
// Every message is printed as "MESSAGE <text>" (line breaks as " | ") and
// answered with Yes where it asks, else OK.
#include <QApplication>
#include <QLineEdit>
#include <QDateTime>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>
#include <unistd.h>

#include "app/startup.h"
#include "child_output.h"
#include "core/data/tdm1.h"
#include "core/transfer/backup_windows.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/records.h"
#include "measurement_pattern.h"
#include "recorded_row.h"
#include "ui_tback_rest.h"
#include "platform/common/messages.h"
#include "platform/common/private_dir.h"

using t6test::Out;

namespace {

void RunCommands(t6::Tremora& t, int patient)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, t.Form1.get());
    QObject::connect(input, &QSocketNotifier::activated, [&t, input, patient] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            input->setEnabled(false);
            t.Form1->close();
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command == "save") {
            const t6::RowWriteResult r = t6::WriteMeasurementRowSafely(
                *t.DM1, t6test::RecordedRow(patient), QStringLiteral("Stavolin 515"));
            if (r.Ok)
                Out(QStringLiteral("saved %1").arg(r.Counter));
            else
                t6::ShowError(r.Error);
        } else if (command == "quit") {
            t.Form1->close();
        } else if (command == "short-bound") {
            // The bound of the next calls, which meet a stopped server.
            t.DM1->IBDatabase1.setCallTimeout(3);
            Out(QStringLiteral("SHORT-BOUND"));
        } else if (command == "lose-answer") {
            t.DM1->IBDatabase1.setCallTimeout(3);
            auto held = std::make_shared<bool>(false);
            t6::fb::HoldCommitAnswers([held] { return !std::exchange(*held, true); });
            Out(QStringLiteral("HOLDING"));
        } else if (command == "save-pattern") {
            try {
                t6test::SavePatternRow(*t.DM1, patient, { QStringLiteral("P"), 0, 1000 });
                Out(QStringLiteral("saved-pattern"));
            } catch (const t6::fb::DatabaseError& e) {
                t6::ShowError(e.text());
            }
        } else if (command.startsWith("restore ")) {
            const QList<QByteArray> args = command.split(' ');
            if (args.size() != 3)
                return;
            t6::TBack_Rest& w = *t.Backup->BackRest;
            const QByteArray stopAt = args[2];
            w.step = [stopAt](const char* step) {
                if (stopAt != step)
                    return;
                Out(QStringLiteral("at %1").arg(QLatin1String(step)));
                char go[64];
                if (!std::fgets(go, sizeof go, stdin))
                    return;
            };
            w.ui().LMDFileOpenEdit1->setText(QString::fromLocal8Bit(args[1]));
            w.rkGlassButton2Click();
            Out(QStringLiteral("restore ended"));
        }
    });
    Out(QStringLiteral("RUNNING"));
}

} // namespace

int main(int argc, char** argv)
{
    t6::UsePrivateEngineLockDir();
    QApplication app(argc, argv);
    t6::NameTremoraProgram();
    if (argc < 2)
        return 64;
    const int patient = QString::fromLocal8Bit(argv[1]).toInt();
    const bool commands = argc > 2 && QByteArray(argv[2]) == "commands";
    t6::SetMessageHandler([](t6::MessageKind, const QString& text, t6::MessageButtons buttons) {
        Out(QStringLiteral("MESSAGE ") + QString(text).replace(QLatin1Char('\n'), QStringLiteral(" | ")));
        static const bool hold = qEnvironmentVariableIsSet("T6_CHILD_HOLD_MESSAGES");
        char read[64];
        if (hold && !std::fgets(read, sizeof read, stdin))
            return t6::DefaultAnswer(buttons);
        return buttons == t6::MessageButtons::YesNo || buttons == t6::MessageButtons::YesNoCancel
                || buttons == t6::MessageButtons::YesNoDefaultNo
            ? t6::MessageAnswer::Yes
            : t6::MessageAnswer::Ok;
    });

    t6::StartOptions options;
    options.programDir = QStringLiteral(T6_BINARY_DIR "/bin/");
    options.splashPauseMs = 0;
    options.show = false;
    options.screenSize = QSize(1920, 1080);
    options.messageBoxes = false;
    int saved = 0;
    options.running = [patient, commands, &saved](t6::Tremora& t) {
        if (commands) {
            RunCommands(t, patient);
            return;
        }
        auto* timer = new QTimer(t.Form1.get());
        QObject::connect(timer, &QTimer::timeout, [&t, timer, patient, &saved] {
            t6::TDM1& dm = *t.DM1;
            const t6test::MeasurementPattern m { QStringLiteral("C"), saved, 300000 };
            try {
                t6test::SavePatternRow(dm, patient, m);
                Out(QStringLiteral("saved %1").arg(++saved));
            } catch (const t6::fb::DatabaseError& e) {
                timer->stop();
                t6::ShowError(e.text());
            }
        });
        timer->start(20);
    };
    const int code = t6::RunTremora(std::move(options));
    t6::ShutdownDatabaseEngine();
    Out(QStringLiteral("ENDED"));
    return code;
}
