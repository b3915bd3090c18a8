// A child program for the ending tests: tremora6 as app/main.cpp starts it,
// which then opens the platform XY window and starts a trial on the live
// simulator, and prints "RECORDING" once the acquisition runs. The test
// ends it from outside while it records.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "app/tform1.h"
#include "child_program.h"
#include "measure/platform/tform5.h"

namespace {

template <typename T> T* TopLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return qobject_cast<T*>(w);
    return nullptr;
}

void StartRecording()
{
    auto* form1 = TopLevel<t6::TForm1>("Form1");
    auto* form5 = TopLevel<t6::TForm5>("Form5");
    if (!form1 || !form5 || !form1->isVisible() || !form1->Actions().IsEnabled(QStringLiteral("Stavolin_XY"))) {
        QTimer::singleShot(100, StartRecording);
        return;
    }
    QTimer::singleShot(0, form5, [form1, form5] {
        form5->GlassButton1Click();
        auto* watch = new QTimer(form5);
        QObject::connect(watch, &QTimer::timeout, form5, [form1, watch] {
            if (!form1->Devices()->timers().Timer1.isActive())
                return;
            watch->stop();
            std::puts("RECORDING");
            std::fflush(stdout);
        });
        watch->start(50);
    });
    form1->Actions().Execute(QStringLiteral("Stavolin_XY"));
}

} // namespace

int main(int argc, char** argv)
{
    return RunTremoraChild(argc, argv, StartRecording);
}
