// The autostart threshold dialog: it shows the running threshold at every
// show, "OK" keeps the track bar's position, "Abbrechen" keeps the setting.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "core/dialogs/tform13.h"
#include "core/settings/settings.h"
#include "dialogs_fixture.h"
#include "test_support.h"
#include "ui_tform13.h"

using namespace t6;

namespace {

class AutostartDialog : public ::testing::Test {
protected:
    // Held through a pointer so the dialog can be built on a reference to it; declared before
    // dialog, so it outlives the dialog that refers to it.
    std::unique_ptr<AcquisitionState> state = std::make_unique<AcquisitionState>();
    std::unique_ptr<TForm13> dialog;

    void SetUp() override
    {
        // Set before the dialog exists, so every test starts from a stored threshold of 30, and
        // any other value the bar shows must come from the bar itself or a later write.
        state->ProgramSettings.autostart_schwelle = 30;
        dialog = std::make_unique<TForm13>(*state);
    }
    QSlider* bar() { return dialog->ui().TrackBar1; }
};

TEST_F(AutostartDialog, FormAsDesigned)
{
    EXPECT_EQ(dialog->objectName(), "TForm13");
    EXPECT_EQ(dialog->windowTitle(), "Optionen");
    EXPECT_EQ(dialog->ui().GroupBox1->title(), "Stavokybernetiktest");
    EXPECT_EQ(dialog->ui().Label3->text(), "Autostart-Schwelle:");
    EXPECT_EQ(dialog->ui().Label4->text(), "10%");
    EXPECT_EQ(dialog->ui().Label5->text(), "100%");
    EXPECT_EQ(dialog->ui().rkGlassButton1->text(), "OK");
    EXPECT_EQ(dialog->ui().rkGlassButton2->text(), "Abbrechen");
    EXPECT_EQ(bar()->minimum(), 10);
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_EQ(bar()->singleStep(), 10);
    EXPECT_EQ(bar()->pageStep(), 10);
    EXPECT_EQ(bar()->tickInterval(), 10);
    EXPECT_EQ(bar()->tickPosition(), QSlider::TicksBothSides);
    EXPECT_NE(dialog->findChild<QLabel*>("Image2"), nullptr);
}

TEST_F(AutostartDialog, ShowsStoredThresholdWithHint)
{
    dialog->show();
    // The hint follows the bar's value with a percent sign: 30 gives "30%", and moving to 50 gives
    // "50%".
    EXPECT_EQ(bar()->value(), 30);
    EXPECT_EQ(bar()->toolTip(), "30%");
    bar()->setValue(50);
    EXPECT_EQ(bar()->toolTip(), "50%");
}

TEST_F(AutostartDialog, OkKeepsPositionForTheRunningProgram)
{
    dialog->show();
    // 57 is not a multiple of the bar's step of ten; setValue places it anyway, and OK keeps it
    // unrounded.
    bar()->setValue(57);
    EXPECT_EQ(bar()->toolTip(), "57%");
    dialog->ui().rkGlassButton1->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(state->ProgramSettings.autostart_schwelle, 57);
    // A second show reads the setting again, so the bar returns to the 57 that OK stored.
    dialog->show();
    EXPECT_EQ(bar()->value(), 57);
}

TEST_F(AutostartDialog, CancelKeepsSettingAndNextShowReloadsIt)
{
    dialog->show();
    bar()->setValue(80);
    dialog->ui().rkGlassButton2->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancel writes nothing: the setting stays 30, and the next show puts the bar back from it,
    // dropping the 80.
    EXPECT_EQ(state->ProgramSettings.autostart_schwelle, 30);
    dialog->show();
    EXPECT_EQ(bar()->value(), 30);
    EXPECT_EQ(bar()->toolTip(), "30%");
}

TEST_F(AutostartDialog, StoredValueOutsideTheBarShowsAtItsEnd)
{
    // On show, stored values outside 10..100 land at the bar's nearer end, e.g. -5 shows as 10 and
    // 250 as 100; OK then stores that end value. The same dialog is reused, so each stored value
    // is set before its show.
    for (auto [stored, shown] : {std::pair{0, 10}, std::pair{-5, 10}, std::pair{250, 100}}) {
        state->ProgramSettings.autostart_schwelle = stored;
        dialog->show();
        EXPECT_EQ(bar()->value(), shown) << stored;
        dialog->ui().rkGlassButton1->click();
        EXPECT_EQ(state->ProgramSettings.autostart_schwelle, shown) << stored;
    }
}

// The chosen value reaches the settings written at exit; the next start
// reads it back in steps of ten.
TEST_F(AutostartDialog, OkValueIsWrittenAtExit)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    {
        RegistryStore store(QString::fromLatin1(ProgramKey), file);
        LoadSettings(store, *state);
        dialog->show();
        bar()->setValue(70);
        dialog->ui().rkGlassButton1->click();
        // Saved while the store is still open; the block's end closes it before a second store
        // opens the same file.
        ASSERT_TRUE(SaveSettings(store, *state));
    }
    RegistryStore again(QString::fromLatin1(ProgramKey), file);
    // The raw key and a full LoadSettings into a fresh state must both give back the 70.
    EXPECT_EQ(RegistryIni(again, QString::fromLatin1(ProgramKey)).ReadInteger("Settings", "autostart_threshold", 0), 70);
    AcquisitionState next;
    LoadSettings(again, next);
    EXPECT_EQ(next.ProgramSettings.autostart_schwelle, 70);
}

TEST_F(AutostartDialog, LanguageSwitchChangesTexts)
{
    t6test::MapTranslator en({{"Abbrechen", "Cancel"}, {"Optionen", "Options"}});
    QApplication::installTranslator(&en);
    // Processing events lets the dialog receive the language change and retranslate; texts the
    // translator does not list stay German.
    QApplication::processEvents();
    EXPECT_EQ(dialog->ui().rkGlassButton2->text(), "Cancel");
    EXPECT_EQ(dialog->windowTitle(), "Options");
    QApplication::removeTranslator(&en);
    // After removal the dialog retranslates again, so the German text returns.
    QApplication::processEvents();
    EXPECT_EQ(dialog->ui().rkGlassButton2->text(), "Abbrechen");
}

}  // namespace
