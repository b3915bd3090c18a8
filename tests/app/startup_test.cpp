// Start-up and shut-down of tremora6 in this process: the window appears,
// the settings are written at exit and only then, a missing database or a
// small screen ends the program without writing settings, the language
// pack restores and switches the language, and the main window's timers
// drive the device link.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QThread>

#include <functional>
#include <QTimer>

#include <csignal>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "app/tform1.h"
#include "main_fixture.h"
#include "platform/i18n/language_pack.h"
#include "platform/registry/registry_store.h"
#include "ui_tform1.h"
#include "ui_tstartform.h"

using namespace t6;

namespace {

QString SettingsValue(RegistryStore& store, const QString& name)
{
    return RegistryIni(store, ProgramKey).ReadString("Settings", name, "<missing>");
}

}  // namespace

TEST(Startup, WindowAppearsAndSettingsAreWrittenAtExit)
{
    t6test::ProgramFixture f;
    f.CreateDatabase();
    {
        RegistryStore before(ProgramKey, f.registryFile);
        RegistryIni(before, ProgramKey).WriteInteger("Settings", "autostart_threshold", 30);
        ASSERT_TRUE(before.Flush());
    }
    ASSERT_EQ(f.Start(), StartResult::Running);
    EXPECT_EQ(f.pauses, QList<int>({2000}));
    TForm1& w = f.Form1();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.windowTitle(), "Tremora 6");
    ASSERT_NE(f.program->Form6, nullptr);  // the later windows exist, hidden
    EXPECT_FALSE(f.program->Form6->isVisible());
    EXPECT_TRUE(f.program->StartForm->isVisible());
    EXPECT_EQ(f.program->StartForm->Tag(), 0);
    EXPECT_TRUE(f.messages.messages.empty()) << f.messages.messages.front().text.toStdString();
    // Settings, pictures and sounds are read; no patient is loaded.
    EXPECT_EQ(f.state->ProgramSettings.autostart_schwelle, 30);
    EXPECT_GT(w.LMDPNGImageList1.count(), 0);
    EXPECT_GT(f.fakeSounds->count(), 0);
    EXPECT_EQ(w.ui().Patientname->text(), "");
    EXPECT_FALSE(w.ui().LMDLabel5->isEnabled());
    EXPECT_FALSE(w.ActionByName("ClosePatient")->isEnabled());
    EXPECT_EQ(w.ui().LMDLabel12->text(), "Gespeicherte Messungen");
    EXPECT_FALSE(w.ui().LMDSimplePanel15->isVisible());
    EXPECT_FALSE(w.ui().LMDSimplePanel13->isVisible());
    // No stance/step measurement and no recycled rows: both actions hidden.
    EXPECT_FALSE(w.ActionByName("DSVG_Auswertung")->isVisible());
    EXPECT_FALSE(w.ActionByName("reorg")->isVisible());
    // The timers as designed.
    DeviceTimers& timers = w.Devices()->timers();
    EXPECT_TRUE(timers.Timer2.isActive());
    EXPECT_EQ(timers.Timer2.interval(), 1000);
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(timers.Timer1.interval(), 50);
    EXPECT_FALSE(timers.Entprell_Timer.isActive());
    EXPECT_EQ(timers.Entprell_Timer.interval(), 500);
    // The layout rules of the three boxes.
    EXPECT_EQ(w.ui().LMDSimplePanel1->geometry(), QRect(5, 5, 385, 230));
    EXPECT_EQ(w.ui().LMDSimplePanel8->x(), 395);
    EXPECT_EQ(w.ui().LMDSimplePanel8->width(), w.ui().centralwidget->width() - 400);
    EXPECT_EQ(w.ui().LMDSimplePanel16->width(), w.ui().centralwidget->width() - 10);
    EXPECT_EQ(w.ui().LMDGroupBox2->x(), w.ui().LMDGroupBox1->width() + 15);

    // Nothing is written while the program runs.
    EXPECT_FALSE(SettingsValue(*f.ReadBack(), "stat_threshold") != "<missing>");
    f.program->Shutdown();
    auto after = f.ReadBack();
    EXPECT_EQ(SettingsValue(*after, "autostart_threshold"), "30");
    EXPECT_EQ(SettingsValue(*after, "stat_threshold"), "150");
    EXPECT_FALSE(timers.Timer2.isActive());
    // A second shut-down does nothing more.
    f.program->Shutdown();
}

TEST(Startup, MissingDatabaseShowsTheErrorAndLeavesTheSettingsAlone)
{
    t6test::ProgramFixture f;
    ASSERT_EQ(f.Start(), StartResult::DatabaseFailed);
    ASSERT_EQ(f.messages.messages.size(), 1u);
    EXPECT_EQ(f.messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(f.messages.messages[0].text.contains("Tremora.gdb")) << f.messages.messages[0].text.toStdString();
    EXPECT_EQ(f.program->Form1, nullptr);
    EXPECT_FALSE(f.program->StartForm->isVisible());
    f.program->Shutdown();
    f.program.reset();
    EXPECT_FALSE(QFileInfo::exists(f.registryFile));
}

TEST(Startup, PasswordInASettingsFileOthersCanReadEndsTheStartWithTheMend)
{
    t6test::ProgramFixture f;
    f.CreateDatabase();
    QFile ini(f.folders.settingsFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nPassword=Kx7,pQ2mW9z\n");
    ini.close();
    ASSERT_TRUE(ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(f.Start(), StartResult::DatabaseFailed);
    ASSERT_EQ(f.messages.messages.size(), 1u);
    const QString text = f.messages.messages[0].text;
    EXPECT_TRUE(text.contains(f.folders.settingsFile) && text.contains("0644") && text.contains("chmod 0640"))
        << text.toStdString();
    EXPECT_EQ(f.program->Form1, nullptr);
    f.program->Shutdown();
}

TEST(Startup, SmallScreenEndsBeforeAnyDeviceOrSettingWithoutWriting)
{
    for (const QSize& screen : {QSize(1280, 720), QSize(1023, 1024), QSize(800, 600)}) {
        t6test::ProgramFixture f;
        f.CreateDatabase();
        f.screen = screen;
        ASSERT_EQ(f.Start(), StartResult::ScreenUnsupported) << screen.width() << "x" << screen.height();
        ASSERT_EQ(f.messages.messages.size(), 1u);
        EXPECT_EQ(f.messages.messages[0].text, "Display-Auflösung wird nicht unterstützt");
        EXPECT_EQ(f.kabrix, nullptr);  // no device library was even created
        EXPECT_FALSE(f.Form1().isVisible());
        f.program->Shutdown();
        f.program.reset();
        EXPECT_FALSE(QFileInfo::exists(f.registryFile));
    }
    t6test::ProgramFixture f;
    f.CreateDatabase();
    f.screen = QSize(1024, 768);
    EXPECT_EQ(f.Start(), StartResult::Running);
}

TEST(Startup, LanguageIsRestoredAndSwitchedWithTheWindowTexts)
{
    t6test::ProgramFixture f;
    f.CreateDatabase();
    ASSERT_EQ(f.Start(), StartResult::Running);
    TForm1& w = f.Form1();
    ASSERT_EQ(f.program->language.currentIndex(), 0);
    EXPECT_EQ(w.ui().LMDLabel10->text(), "Patienten");
    EXPECT_EQ(w.findChild<QMenu*>("menuEinstellungen")->title(), "&Einstellungen");
    EXPECT_EQ(w.findChild<QMenu*>("menuSprache")->actions().size(), 2);
    EXPECT_TRUE(w.findChild<QMenu*>("menuSprache")->actions()[0]->isChecked());
    EXPECT_FALSE(w.findChild<QMenu*>("menuSprache")->actions()[0]->icon().isNull());
    EXPECT_EQ(f.state->Labels.TypeNames150[2], "Sitzsystem seitlich");
    f.fakeSounds->clear();

    w.SpracheExecute(1);
    EXPECT_EQ(f.program->language.current().code, "en");
    EXPECT_EQ(w.ui().LMDLabel10->text(), "Patients");
    EXPECT_EQ(w.ui().LMDLabel2->text(), "Measurements");
    EXPECT_EQ(w.ui().LMDLabel12->text(), "Stored measurements");
    EXPECT_EQ(w.ui().LMDLabel7->text(), "Load existing patient");
    EXPECT_NE(w.findChild<QMenu*>("menuEinstellungen")->title(), "&Einstellungen");
    EXPECT_NE(f.state->Labels.TypeNames150[2], "Sitzsystem seitlich");
    EXPECT_TRUE(w.findChild<QMenu*>("menuSprache")->actions()[1]->isChecked());
    EXPECT_TRUE(w.findChild<QMenu*>("menuSprache")->actions()[0]->icon().isNull());
    EXPECT_FALSE(w.findChild<QMenu*>("menuSprache")->actions()[1]->icon().isNull());
    EXPECT_GT(f.fakeSounds->count(), 0);  // the English prompts, loaded again
    EXPECT_EQ(f.program->StartForm->windowTitle(), "Information about Tremora 6");
    f.program->Shutdown();
    f.program.reset();

    // The next start comes up in English.
    f.state = std::make_unique<AcquisitionState>();
    ASSERT_EQ(f.Start(), StartResult::Running);
    EXPECT_EQ(f.program->language.current().code, "en");
    EXPECT_EQ(f.Form1().ui().LMDLabel10->text(), "Patients");
    f.program->language.switchTo(0);  // leave German behind for other tests
}

TEST(Startup, TimersDriveTheDeviceLinkAndExitClosesTheStation)
{
    t6test::ProgramFixture f;
    f.CreateDatabase();
    f.stationPresent = true;
    f.onBackend = [](ScriptedKabrix&, ScriptedSendrix& s) { s.addModule("123A5678"); };
    ASSERT_EQ(f.Start(), StartResult::Running);
    TForm1& w = f.Form1();
    TStartForm& splash = *f.program->StartForm;
    EXPECT_FALSE(f.state->DEVOnline);

    // One supervision tick, as the message loop delivers it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&w.Devices()->timers().Timer2, "timeout"));
    EXPECT_TRUE(f.state->DEVOnline);
    EXPECT_EQ(f.state->HardwareText, "HW-4.2");
    EXPECT_TRUE(splash.Timer1.isActive());
    EXPECT_TRUE(splash.ui().Version->text().endsWith(" (HW: HW-4.2)"));
    // A seat module: the seat group and the coordination check are enabled,
    // the Dovrana group is not.
    EXPECT_TRUE(w.ui().LMDGroupBox3->isEnabled());
    EXPECT_FALSE(w.ui().LMDGroupBox2->isEnabled());
    EXPECT_TRUE(w.ActionEnabled("Koord_check"));
    EXPECT_FALSE(w.ActionEnabled("Dovrana_XY"));

    // The splash closes itself 21 of its ticks later; the about box then
    // shows the hardware text.
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(QMetaObject::invokeMethod(&splash.Timer1, "timeout"));
    EXPECT_EQ(splash.Tag(), 1);
    EXPECT_FALSE(splash.isVisible());

    f.kabrix->calls.clear();
    f.program->Shutdown();
    EXPECT_EQ(f.kabrix->calls, QStringList({"SetBaudRate(0,0)", "CloseDevice(0)"}));
}

TEST(Startup, MessageLoopEndsWhenTheMainWindowClosesOrOnSigterm)
{
    for (bool bySignal : {false, true}) {
        t6test::ProgramFixture f;
        f.CreateDatabase();
        f.CloseSeed();
        f.store = std::make_unique<RegistryStore>(ProgramKey, f.registryFile);
        // Once the loop runs: close the main window as the user does, or
        // send the program SIGTERM as a logout does.
        // The start itself processes events while the splash shows, so the
        // check waits until the program's own message loop runs.
        std::function<void()> act;
        act = [bySignal, &act] {
            if (QThread::currentThread()->loopLevel() == 0) {
                QTimer::singleShot(10, act);
                return;
            }
            if (bySignal) {
                ::raise(SIGTERM);
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "Form1")
                    w->close();
        };
        QTimer::singleShot(0, act);
        EXPECT_EQ(RunTremora(f.Options()), 0);
        EXPECT_EQ(SettingsValue(*f.ReadBack(), "stat_threshold"), "150") << bySignal;
    }
}
