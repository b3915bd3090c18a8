// The program tremora6 as a workstation of the server tests: it starts as
// app/main.cpp starts it (database from TREMORA_DB_PATH and its login) and,
// once it runs, saves measurements of patient argv[1] one after the other as
// a measurement window saves them, printing "saved N" after each. A failed
// save is shown as the windows show it. Every message is printed as
// "MESSAGE <text>" (line breaks as " | ") and answered with OK.
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <cstdio>

#include "child_output.h"
#include "core/data/tdm1.h"
#include "app/startup.h"
#include "measurement_pattern.h"
#include "platform/common/messages.h"
#include "platform/common/private_dir.h"

using t6test::Out;

int main(int argc, char** argv)
{
    t6::UsePrivateEngineLockDir();
    QApplication app(argc, argv);
    t6::NameTremoraProgram();
    if (argc < 2)
        return 64;
    const int patient = QString::fromLocal8Bit(argv[1]).toInt();
    t6test::PrintMessages(true);

    t6::StartOptions options;
    options.programDir = QStringLiteral(T6_BINARY_DIR "/bin/");
    options.splashPauseMs = 0;
    options.show = false;
    options.screenSize = QSize(1920, 1080);
    options.messageBoxes = false;
    int saved = 0;
    options.running = [patient, &saved](t6::Tremora& t) {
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
