// tremora6_Balance_Test as balancetest/main.cpp starts it, for the tests of
// the program's start and end: each message goes to standard output with
// its default answer, as "message <kind> <splash>: <text>", where <splash>
// says whether the splash window was still to be seen over it
// ("splash-shown") or not ("splash-hidden").
#include <QApplication>
#include <QLocale>

#include <cstdio>

#include "app/tstartform.h"
#include "balancetest/balance_program.h"
#include "platform/common/messages.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tremora6_Balance_Test"));
    QApplication::setOrganizationName(QStringLiteral("Kessmar"));
    QLocale::setDefault(QLocale::system());
    t6::SetMessageHandler([](t6::MessageKind kind, const QString& text, t6::MessageButtons buttons) {
        bool splash = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            splash = splash || (qobject_cast<t6::TStartForm*>(w) && w->isVisible());
        std::printf(
            "message %d %s: %s\n", int(kind), splash ? "splash-shown" : "splash-hidden", text.toUtf8().constData());
        std::fflush(stdout);
        return t6::DefaultAnswer(buttons);
    });
    t6::balance::BalanceOptions options;
    options.programDir = QStringLiteral(T6_BINARY_DIR "/bin");
    options.splashPauseMs = 0;
    return t6::balance::RunBalanceTest(std::move(options));
}
