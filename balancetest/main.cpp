// tremora6_Balance_Test: the stand-alone six-trial one-leg balance test.
//
// Environment: TREMORA_CONFIG_DIR (folder of the settings store shared with
// tremora6), TREMORA_DEVICES ("library", "library:<folder>", "simulator",
// "simulator:<file>" or "none"; unset: the maker's libraries beside the
// program, else the simulator).
// TREMORA_BALANCE_AUTOCLOSE_MS=<n> (for start-up checks): once the test
// window is open, writes "window-open" to standard output and closes the
// window n ms later the ordinary way.
#include <QApplication>
#include <QLocale>

#include "balancetest/balance_program.h"
#include "balancetest/tform11_balance.h"
#include "platform/ui/auto_close.h"
#include "platform/ui/message_box.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tremora6_Balance_Test"));
    QApplication::setOrganizationName(QStringLiteral("Kessmar"));
    QLocale::setDefault(QLocale::system());
    t6::InstallMessageBoxHandler();
    t6::balance::BalanceOptions options;
    if (qEnvironmentVariableIsSet("TREMORA_BALANCE_AUTOCLOSE_MS"))
        options.windowOpened = [](t6::balance::TForm11& window) {
            t6::ArmAutoClose(window, "TREMORA_BALANCE_AUTOCLOSE_MS");
        };
    return t6::balance::RunBalanceTest(std::move(options));
}
