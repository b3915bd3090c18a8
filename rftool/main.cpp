// Tremora_RFTool: service tool for the radio device (channel scan, channel
// change, join). Argument 1: scan parameter (default 8).
// TREMORA_DEVICES=simulator (or sim) runs it on the simulated radio device.
// TREMORA_RFTOOL_AUTOCLOSE_MS=<n> (for start-up checks): once the window is
// shown, writes "window-open" to standard output and closes the window n ms
// later the ordinary way.
#include <QApplication>

#include "platform/hid/backend_choice.h"
#include "platform/hid/hid_controller.h"
#include "platform/ui/auto_close.h"
#include "platform/ui/message_box.h"
#include "rftool/radio_protocol.h"
#include "rftool/tform2.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tremora_RFTool"));

    t6::InstallMessageBoxHandler();

    const int scanParameter = t6::rftool::ScanParameterFromArguments(QApplication::arguments());
    t6::hid::HidController hidCtl(t6::hid::CreateHidBackend());
    hidCtl.setObjectName(QStringLiteral("HidCtl"));
    t6::rftool::TForm2 window(hidCtl, scanParameter);
    if (t6::hid::SimulatorChosen())
        window.setWindowTitle(window.windowTitle() + QStringLiteral(" (Simulator)"));
    window.show();
    t6::ArmAutoClose(window, "TREMORA_RFTOOL_AUTOCLOSE_MS");
    return app.exec();
}
