// Return and Enter in every live platform window while a trial records:
// the keys reach the window and the button clicked last (which has the
// focus), and neither stops, discards nor resets the trial. Escape goes
// through the closing question, which refuses while a trial records.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "measure/platform/tform11.h"
#include "measure/platform/tform5.h"
#include "measure/platform/tform9.h"
#include "measure/platform/tformstavo.h"
#include "measure/platform/tssmform.h"
#include "platform_window_fixture.h"
#include "ui_tform11.h"
#include "ui_tform5.h"
#include "ui_tform9.h"
#include "ui_tformstavo.h"
#include "ui_tssmform.h"

using namespace t6;

namespace {

class KeyPressTest : public t6test::PlatformWindowFixture {
protected:
    void SetUp() override
    {
        PlatformWindowFixture::SetUp();
        // The settings below give 'Platte' as the device name with Riegel -1; this row puts a
        // device of that name into GERAETE.
        dm.IBDatabase1.execute(QStringLiteral(
            "insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D, DSVG, SKT) values (20001, 'Platte', 0, 0, 1, 1, 1)"));
        dm.IBDatabase1.commitRetaining();
        TSettings& s = st.ProgramSettings;
        // Resetting to {} first clears any earlier values, so only the fields set below differ
        // from their defaults.
        s.StavlinXYSettings = {};
        s.StavlinXYSettings.messdauer = 10;
        s.StavlinXYSettings.pausenzeit = 2;
        s.StavlinXYSettings.versuche = 2;
        s.StavlinXYSettings.messtyp = 1; // a series
        s.StavlinXYSettings.zoom = 4;
        s.StavlinXYSettings.Geraet = QStringLiteral("Platte");
        s.StavlinXYSettings.Riegel = -1;
        s.StavlinXtYtSettings.messdauer = 10;
        s.StavlinSSMSettings.messdauer = 10;
        s.StavlinSSMSettings.Geraet = QStringLiteral("Platte");
        s.StavlinSSMSettings.Riegel = -1;
        s.StavlinSKTSettings.Geraet = QStringLiteral("Platte");
        s.StavlinSKTSettings.Riegel = -1;
        s.Stavlin4fachSettings.messdauer = 10;
        t6test::LoadEmptySounds(sounds);
    }

    // A user's click: the button takes the focus, as a mouse click gives it.
    void Click(QPushButton* b)
    {
        // An ASSERT in a helper returns only from Click, not from the test; the object name shows
        // which button failed.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // Key clicks sent later to the window reach this button through the focus, and that route
        // is what the test checks.
        b->setFocus();
        QTest::mouseClick(b, Qt::LeftButton);
        // The click acts through the debounce timer; calling its handler here makes the click take
        // effect now instead of waiting for the timer.
        tick->Entprell_TimerTimer();
    }
};

// One entry per window; open stores the window in the caller's unique_ptr, so the window lives
// until that pointer leaves its loop iteration.
struct WindowCase {
    const char* name;
    // Makes and shows the window as its launch does; returns it.
    std::function<MeasurementDialog*(std::unique_ptr<MeasurementDialog>&)> open;
    // The button that starts the run.
    std::function<QPushButton*(MeasurementDialog&)> start;
};

} // namespace

TEST_F(KeyPressTest, ReturnAndEnterNeverStopATrial)
{
    const std::vector<WindowCase> cases {
        { "2D",
            [this](std::unique_ptr<MeasurementDialog>& w) {
                auto f = std::make_unique<TForm5>(services);
                PrepareXYLaunch(*f, st, QStringLiteral("Erika Muster"));
                w = std::move(f);
                return w.get();
            },
            [](MeasurementDialog& w) { return static_cast<TForm5&>(w).ui().GlassButton1; } },
        { "XtYt",
            [this](std::unique_ptr<MeasurementDialog>& w) {
                auto f = std::make_unique<TForm9>(services);
                st.MeasurementType = TypeStavolinXtYt;
                f->PrepareLaunch(QStringLiteral("Erika Muster"));
                w = std::move(f);
                return w.get();
            },
            [](MeasurementDialog& w) { return static_cast<TForm9&>(w).ui().GlassButton1; } },
        { "DSVG",
            [this](std::unique_ptr<MeasurementDialog>& w) {
                // ClearStreams empties the streams first, so the later size check on
                // DataStreams[0] counts only this trial's blocks.
                st.MeasurementType = TypeStavolinSSM;
                st.ClearStreams();
                w = std::make_unique<TSSMForm>(services);
                return w.get();
            },
            [](MeasurementDialog& w) { return static_cast<TSSMForm&>(w).ui().GlassButton1; } },
        { "Kybernetik",
            [this](std::unique_ptr<MeasurementDialog>& w) {
                st.MeasurementType = TypeStavolinSKT;
                w = std::make_unique<TForm11>(services, [] { return 0; });
                return w.get();
            },
            [](MeasurementDialog& w) { return static_cast<TForm11&>(w).ui().GlassButton1; } },
        { "4-fach",
            [this](std::unique_ptr<MeasurementDialog>& w) {
                auto f = std::make_unique<TFormStavo4>(services);
                st.MeasurementType = TypeStavolin4fach;
                st.ClearStreams();
                f->PrepareLaunch();
                w = std::move(f);
                return w.get();
            },
            [](MeasurementDialog& w) { return static_cast<TFormStavo&>(w).ui().GlassButton1; } },
    };

    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MeasurementDialog> owner;
        MeasurementDialog* w = c.open(owner);
        // The window is registered under the type that its open step has just set.
        windows.Register(st.MeasurementType, dynamic_cast<MeasurementWindowLink*>(w));
        w->resize(1020, 768);
        w->show();
        auto* link = dynamic_cast<MeasurementWindowLink*>(w);
        ASSERT_NE(link, nullptr);
        // Calling Timer2Proc once by hand runs the window's periodic update before its buttons are
        // used.
        link->Timer2Proc(&timers.Timer2);
        st.DebounceTarget = DebounceIdForType(st.MeasurementType);
        tick->Entprell_TimerTimer();
        // A default or auto-default button in a dialog takes Return and Enter for itself, so every
        // button must be neither.
        for (QPushButton* b : w->findChildren<QPushButton*>())
            EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();

        // Enough blocks are queued for the whole trial, so RunTicks can run it to its end.
        Queue(400);
        QPushButton* start = c.start(*w);
        Click(start);
        // The cybernetics test counts its pause down before the trial.
        for (int i = 0; i < 12 && !timers.Timer1.isActive(); ++i) {
            now += 1000;
            link->Timer2Proc(&timers.Timer2);
        }
        ASSERT_TRUE(timers.Timer1.isActive());
        // Four ticks record some data first, so the caption and stream size read next serve as a
        // baseline.
        for (int i = 0; i < 4; ++i)
            Tick();
        const QString caption = start->text();
        const auto recorded = st.DataStreams[0].size();

        // Each key goes three ways: to the window, to the focused start button, and with
        // KeypadModifier as the keypad sends it. That is six presses in all.
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
            QTest::keyClick(w, key);
            QTest::keyClick(start, key);
            QTest::keyClick(w, key, Qt::KeypadModifier);
        }
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_EQ(start->text(), caption);
        // No tick runs between the presses, so a change in size could only come from the key
        // handling.
        EXPECT_EQ(st.DataStreams[0].size(), recorded);
        EXPECT_TRUE(w->isVisible());

        // Escape while recording: the closing question refuses, the trial goes on.
        const auto before = messages.messages.size();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(timers.Timer1.isActive());
        // Exactly one message: the refusal shown by the closing question.
        ASSERT_EQ(messages.messages.size(), before + 1);
        EXPECT_TRUE(messages.messages.back().text.contains(QStringLiteral("Es wird gerade eine Messung durchgeführt")));

        // The trial still runs to its end.
        RunTicks();
        EXPECT_FALSE(timers.Timer1.isActive());
        w->hide();
        // Unregistered before owner destroys the window when this iteration ends, so the registry
        // keeps no pointer to a deleted window.
        windows.Register(st.MeasurementType, nullptr);
        // Stops the station's sending, so the next case starts from a quiet station.
        kabrix.station.stopSending();
    }
}
