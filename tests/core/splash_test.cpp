// The splash window: it closes itself 21 ticks after the first attempt to
// open the base station and from then on is the about box with its button.
#include <gtest/gtest.h>

#include <QLabel>
#include <QFrame>

#include "core/records/acquisition_state.h"
#include "core/tstartform.h"
#include "platform/shell/shell.h"
#include "ui_tstartform.h"

using namespace t6;

TEST(StartForm, SplashBecomesTheAboutBox)
{
    AcquisitionState state;
    TStartForm form(state, QStringLiteral(T6_BINARY_DIR "/bin/Tremora_Splash.png"));
    form.show();
    const QString plain = "Version: " + VersionNumberText(OwnVersion());
    EXPECT_EQ(form.ui().Version->text(), plain);
    EXPECT_FALSE(form.ui().Image1->pixmap().isNull());
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_EQ(form.Timer1.interval(), 100);

    // The first supervision tick found a station.
    form.StationOpenAttempted("HW-4.2");
    EXPECT_EQ(form.ui().Version->text(), plain + " (HW: HW-4.2)");
    EXPECT_TRUE(form.Timer1.isActive());
    for (int i = 0; i < 20; ++i)
        form.Timer1Timer();
    EXPECT_EQ(form.Tag(), 0);
    EXPECT_TRUE(form.isVisible());
    form.Timer1Timer();
    EXPECT_EQ(form.Tag(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_TRUE(form.ui().rkVistaPanel2->isVisibleTo(&form));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);

    // Later attempts no longer touch the about box or its timer.
    form.StationOpenAttempted("HW-9");
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_EQ(form.SplashTicks(), 21);

    // As about box it shows the hardware text of the opened station.
    state.HardwareText = "HW-4.2";
    form.show();
    EXPECT_EQ(form.ui().Version->text(), plain + " (HW: HW-4.2)");
    form.ui().rkGlassButton2->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Tag(), 1);
}

TEST(StartForm, NoStationLeavesThePlainVersionLine)
{
    AcquisitionState state;
    TStartForm form(state, QString());
    form.show();
    form.StationOpenAttempted(QString());
    EXPECT_TRUE(form.Timer1.isActive());
    for (int i = 0; i < 21; ++i)
        form.Timer1Timer();
    EXPECT_EQ(form.Tag(), 1);
    form.show();
    EXPECT_EQ(form.ui().Version->text(), "Version: " + VersionNumberText(OwnVersion()));
    form.close();
}
