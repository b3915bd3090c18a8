// A second start of tremora6 as app/main.cpp starts it, for the tests that
// start the program while another one works on the database: each message
// goes to standard output ("message: <text>") with its default answer.
//
// With T6_CHILD_HOLD_QUESTIONS set, a question goes out as
// "question: <text>" and waits for a line on standard input: "yes" answers
// it with Yes, anything else with its default, as a user who reads it; and
// a start that comes as far as the running program prints "running" and
// closes its main window.
#include <QSize>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "child_program.h"
#include "platform/common/messages.h"

int main(int argc, char** argv)
{
    return RunTremoraChild(argc, argv, nullptr, [](t6::StartOptions& options) {
        options.messageBoxes = false;
        options.splashPauseMs = 0;
        static const bool hold = qEnvironmentVariableIsSet("T6_CHILD_HOLD_QUESTIONS");
        t6::SetMessageHandler([](t6::MessageKind, const QString& text, t6::MessageButtons buttons) {
            const bool question = buttons != t6::MessageButtons::Ok;
            std::printf("%s: %s\n", hold && question ? "question" : "message", text.toUtf8().constData());
            std::fflush(stdout);
            char line[64] = {};
            if (hold && question && std::fgets(line, sizeof line, stdin) && std::strncmp(line, "yes", 3) == 0)
                return t6::MessageAnswer::Yes;
            return t6::DefaultAnswer(buttons);
        });
        if (!hold)
            return;
        options.screenSize = QSize(1920, 1080);
        options.running = [](t6::Tremora& t) {
            std::printf("running\n");
            std::fflush(stdout);
            QTimer::singleShot(0, t.Form1.get(), [&t] { t.Form1->close(); });
        };
    });
}
