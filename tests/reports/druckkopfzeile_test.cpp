// The report header settings window: lines cut to 35 characters, "Abbrechen"
// restoring lines and logo, the test print, and "Kundendaten" written at
// exit.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>

#include "core/settings/settings.h"
#include "platform/registry/registry_store.h"
#include "report_fixture.h"
#include "ui_tdruckkopfzeile.h"

using namespace t6;
using namespace rtest;

namespace {

class HeaderSettings : public ReportDbTest {
protected:
    TDruckKopfzeile& W() { return reports->DruckKopfzeile(); }
    void Type(int line, const QString& text)
    {
        W().Edit(line)->setText(text);
        W().LMDEditExit(line);
    }
};

} // namespace

TEST_F(HeaderSettings, LinesAreCutTo35AndShownAgain)
{
    state.CustomerHeaderData.SetLine(0, "Alt");
    W().FormShow();
    EXPECT_EQ(W().Edit(1)->text(), "Alt");
    Type(2, QString(40, 'x'));
    // A 40-character entry is cut to 35.
    EXPECT_EQ(W().Edit(2)->text().size(), 35); // the edit takes no more than a printed line holds
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(W().Edit(k)->maxLength(), CustomerHeader::kLineChars) << k;
    W().LMDButton1Click();
    EXPECT_EQ(state.CustomerHeaderData.Line(1), QString(35, 'x'));
    W().FormShow();
    EXPECT_EQ(W().Edit(2)->text(), QString(35, 'x'));
}

// "OK", Escape and the close box keep the lines and run the hook with which
// the program writes them at once; "Abbrechen" runs none.
TEST_F(HeaderSettings, KeepingRunsTheWritingHookCancellingDoesNot)
{
    int confirmed = 0;
    W().confirmed = [&] { ++confirmed; };
    W().FormShow();
    Type(1, "Praxis Neu");
    // rkGlassButton2Click is "Abbrechen" and must not run the hook.
    W().rkGlassButton2Click();
    EXPECT_EQ(confirmed, 0);
    W().FormShow();
    Type(1, "Praxis Neu");
    W().LMDButton1Click();
    EXPECT_EQ(confirmed, 1);
    W().FormShow();
    W().reject();  // Escape, the close box
    EXPECT_EQ(confirmed, 2);
    // Reject after OK keeps the confirmed line rather than restoring it.
    EXPECT_EQ(state.CustomerHeaderData.Line(0), "Praxis Neu");
}

TEST_F(HeaderSettings, CancelRestoresLinesAndLogo)
{
    state.CustomerHeaderData.SetLine(0, "Praxis Alt");
    state.ProgramSettings.Kundenlogo = "/praxis/alt.bmp";
    W().FormShow();
    Type(1, "Praxis Neu");
    // The chooseLogoFile hook stands in for the picture dialog; choosing sets the logo path in the
    // settings at once, and "Abbrechen" must undo it.
    W().chooseLogoFile = [this] { return tmp.file("neu.bmp"); };
    W().rkGlassButton3Click();
    EXPECT_EQ(state.ProgramSettings.Kundenlogo, tmp.file("neu.bmp"));
    EXPECT_EQ(state.CustomerHeaderData.Line(0), "Praxis Neu");
    W().rkGlassButton2Click();
    EXPECT_EQ(state.CustomerHeaderData.Line(0), "Praxis Alt");
    EXPECT_EQ(state.ProgramSettings.Kundenlogo, "/praxis/alt.bmp");

    // "Löschen", Yes, then "Abbrechen": the path comes back; with No nothing changes.
    W().FormShow();
    // The queued answer replies to the confirmation asked by rkGlassButton5Click, the "Löschen"
    // button.
    messages.queueAnswer(MessageAnswer::No);
    W().rkGlassButton5Click();
    EXPECT_EQ(state.ProgramSettings.Kundenlogo, "/praxis/alt.bmp");
    messages.queueAnswer(MessageAnswer::Yes);
    W().rkGlassButton5Click();
    EXPECT_TRUE(state.ProgramSettings.Kundenlogo.isEmpty());
    W().rkGlassButton2Click();
    EXPECT_EQ(state.ProgramSettings.Kundenlogo, "/praxis/alt.bmp");

    // A cancelled picture dialog changes nothing.
    W().FormShow();
    // An empty path stands for a cancelled dialog.
    W().chooseLogoFile = [] { return QString(); };
    W().rkGlassButton3Click();
    EXPECT_EQ(state.ProgramSettings.Kundenlogo, "/praxis/alt.bmp");
}

// The logo chooser says what it is for and lists the bitmaps.
TEST_F(HeaderSettings, LogoChooserIsCaptionedForTheLogo)
{
    W().FormShow();
    QString caption, filter;
    // This test sets no chooseLogoFile, so the button shows a modal file dialog; the zero-delay
    // timer fires inside that dialog's loop, reads the caption and filter, then rejects it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        dialog->reject();
    });
    W().rkGlassButton3Click();
    EXPECT_EQ(caption, QStringLiteral("Logo auswählen"));
    EXPECT_EQ(filter, QStringLiteral("Bitmaps (*.bmp)"));
}

TEST_F(HeaderSettings, TestPrintShowsTheUnsavedLine)
{
    // The spy collects the files the test print hands on for opening.
    OpenerSpy opener;
    state.CustomerHeaderData.SetLine(0, "Alte Zeile");
    const int patient = AddPatient({ { "VORNAME", "Ida" }, { "NAME", "Ost" }, { "NUMMER", "4" } });
    OpenPatient(patient);
    W().FormShow();
    Type(1, "Neue Zeile");
    W().rkGlassButton4Click();
    ASSERT_EQ(opener.opened.size(), 1u);
    // The test print uses the edited, unsaved line; "Abbrechen" afterwards still restores the old
    // one.
    EXPECT_EQ(TextAt(Words(opener.opened[0]), 1, 199, 24), "Neue Zeile");
    W().rkGlassButton2Click();
    EXPECT_EQ(state.CustomerHeaderData.Line(0), "Alte Zeile");
}

TEST_F(HeaderSettings, KundendatenWrittenAtExitAs144Bytes)
{
    W().FormShow();
    Type(1, "Zeile eins");
    Type(4, QString(50, 'z'));
    W().LMDButton1Click();
    RegistryStore store(ProgramKey, tmp.file("t.reg"));
    ASSERT_TRUE(SaveSettings(store, state));
    RegistryStore again(ProgramKey, tmp.file("t.reg"));
    const auto bytes = RegistryIni(again, ProgramKey).ReadBinary(QString(), kCustomerHeaderValue);
    ASSERT_TRUE(bytes);
    // Four lines of one length byte plus 35 characters make 4 × 36 = 144 bytes: byte 0 holds 10,
    // the length of "Zeile eins", and the fourth line starts at 3 × 36 = 108, where its length
    // reads 35 because the 50 z's were cut.
    ASSERT_EQ(bytes->size(), 144);
    EXPECT_EQ(bytes->at(0), char(10));
    EXPECT_EQ(bytes->mid(1, 10), "Zeile eins");
    EXPECT_EQ(bytes->at(108), char(35));
    EXPECT_EQ(ReadCustomerHeader(again).Line(3), QString(35, 'z'));
}

TEST_F(HeaderSettings, LayoutFollowsTheDesign)
{
    W().FormShow();
    const auto& ui = W().ui();
    // The edits are 30 units apart at 96 dpi, scaled to the window's dpi, e.g. 120 dpi gives 120 ×
    // 30 / 96 = 37 in integer division.
    EXPECT_EQ(ui.LMDEdit2->y() - ui.LMDEdit1->y(), W().logicalDpiY() * 30 / 96);
    const QRect logo = ui.LMDSimplePanel8->geometry();
    // The logo panel keeps a 7:3 shape, e.g. 60 high gives 140 wide.
    EXPECT_EQ(logo.width(), logo.height() * 7 / 3);
    EXPECT_EQ(logo.bottom(), ui.LMDSimplePanel18->geometry().bottom());
    EXPECT_LT(ui.rkVistaPanel1->x(), ui.rkVistaPanel2->x());
    EXPECT_LT(ui.rkVistaPanel2->x(), ui.rkVistaPanel3->x());
}
