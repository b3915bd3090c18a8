// The splash window: it closes itself 21 ticks after the first attempt to
// open the base station and from then on is the about box with its button.
#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "core/records/acquisition_state.h"
#include "app/tstartform.h"
#include "platform/shell/shell.h"
#include "ui_tstartform.h"

using namespace t6;

namespace {

double Luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Contrast ratio of the version line's text against the picture behind it:
// the background is the mean of the label's edge pixels, the text its pixel
// that differs most from it.
double VersionLineContrast(TStartForm& form)
{
    const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect r = form.ui().Version->geometry();
    double edge = 0;
    int edges = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        edge += Luminance(shot.pixel(x, r.top())) + Luminance(shot.pixel(x, r.bottom()));
        edges += 2;
    }
    const double background = edge / edges;
    double text = background;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double l = Luminance(shot.pixel(x, y));
            if (std::abs(l - background) > std::abs(text - background))
                text = l;
        }
    return (std::max(text, background) + 0.05) / (std::min(text, background) + 0.05);
}

}  // namespace

TEST(StartForm, VersionLineIsReadableOnTheSplashPicture)
{
    AcquisitionState state;
    TStartForm form(state, QStringLiteral(T6_BINARY_DIR "/bin/Tremora_Splash.png"));
    form.show();
    ASSERT_FALSE(form.ui().Image1->pixmap().isNull());
    EXPECT_GE(VersionLineContrast(form), 4.5);
    // The same as about box, with the hardware part.
    state.HardwareText = "HW-4.2";
    form.StationOpenAttempted("HW-4.2");
    for (int i = 0; i < 21; ++i)
        form.Timer1Timer();
    form.show();
    EXPECT_GE(VersionLineContrast(form), 4.5);
    form.close();
}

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
