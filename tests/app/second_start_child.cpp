// A second start of tremora6 as app/main.cpp starts it, for the tests that
// start the program while another one works on the database: each message
// goes to standard output ("message: <text>") with its default answer.
#include <cstdio>

#include "child_program.h"
#include "platform/common/messages.h"

int main(int argc, char** argv)
{
    return RunTremoraChild(argc, argv, nullptr, [](t6::StartOptions& options) {
        options.messageBoxes = false;
        options.splashPauseMs = 0;
        t6::SetMessageHandler([](t6::MessageKind, const QString& text, t6::MessageButtons buttons) {
            std::printf("message: %s\n", text.toUtf8().constData());
            std::fflush(stdout);
            return t6::DefaultAnswer(buttons);
        });
    });
}
