// The window on the offscreen platform: names, enabling, the map's pixels,
// hover and click, closing during a scan or join, and the screenshot.
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "rftool/tform2.h"
#include "rftool_fixture.h"
#include "test_support.h"
#include "rftool/channel_map_box.h"

using namespace t6::rftool;

namespace {

// Fixture for the rate window over the fixture's simulated radio. The helpers read the map with
// five channels to a group and 15 px to a group: columns 15g to 15g+13 are group g's cell and
// column 15g+14 is a black gap.
class RfToolWindow : public t6test::RadioFixture {
protected:
    void SetUp() override
    {
        RadioFixture::SetUp();
        // Built after RadioFixture::SetUp, since it takes the fixture's hid.
        window = std::make_unique<TForm2>(*hid, 8, false);
        session = &window->session();
    }
    void TearDown() override
    {
        // The window goes first, reversing SetUp, before the fixture tears down its own objects.
        window.reset();
        RadioFixture::TearDown();
    }
    // The window's controls, found by their object names.
    struct Controls {
        QWidget* window;
        // A missing control records a non-fatal failure naming it and returns nullptr, so the test
        // goes on and reports every missing name.
        template <typename T = QWidget> T* get(const char* name) const
        {
            T* w = window->findChild<T*>(name);
            EXPECT_NE(w, nullptr) << name;
            return w;
        }
    };
    struct Named {
        QPushButton* GlassButton1;
        QPushButton* GlassButton2;
        QPushButton* rkGlassButton1;
        QPushButton* GlassButton3;
        QWidget* rkVistaPanel3;
        QWidget* PaintBox1;
        QWidget* Panel5;
        QProgressBar* VistaProBar1;
        QLabel* LMDSimpleLabel1;
        QLabel* Label1;
        QLabel* Label5;
        QWidget* Shape1;
        QWidget* Shape2;
    };
    // Looks every control up again on each call, so the pointers always match the window's current
    // children.
    Named ui()
    {
        Controls c{window.get()};
        return {c.get<QPushButton>("GlassButton1"), c.get<QPushButton>("GlassButton2"),
                c.get<QPushButton>("rkGlassButton1"), c.get<QPushButton>("GlassButton3"), c.get("rkVistaPanel3"),
                c.get("PaintBox1"), c.get("Panel5"), c.get<QProgressBar>("VistaProBar1"),
                c.get<QLabel>("LMDSimpleLabel1"), c.get<QLabel>("Label1"), c.get<QLabel>("Label5"), c.get("Shape1"),
                c.get("Shape2")};
    }
    // The map as rendered on screen. For example x = 32 gives 32 / 15 = group 2 and x = 764 gives
    // group 50.
    QImage map() { return ui().PaintBox1->grab().toImage(); }
    // sendEvent delivers the move at once with no button held, so the hover label and cursor are
    // updated before this returns.
    void moveMouse(int x)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), ui().PaintBox1->mapToGlobal(QPointF(x, 20)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ui().PaintBox1, &move);
    }
    // A QCloseEvent starts out accepted, so this is false only when the window ignored the close.
    bool tryClose()
    {
        QCloseEvent event;
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
    // Channel 37 falls in group 7, where the marker goes. Channels 5 and 6 make group 1 two busy,
    // 10 to 13 make group 2 four busy, and 200 makes group 40 one busy. Channel 15 gives no
    // answer, so group 3 stays white.
    void scanWithLink(int channel)
    {
        radio->linkStatus = 1;
        radio->channel = channel;
        for (int c : {5, 6, 10, 11, 12, 13, 200})
            radio->occupancy[std::size_t(c)] = 1;
        radio->occupancy[15] = t6::hid::SimulatedRadio::kNoAnswer;  // group 3 stays white
        // Runs the session's timer step directly instead of waiting for its timer, then pumps
        // events and runs the scan to its end.
        session->Timer2Timer();
        pump();
        runScanToEnd();
    }

    // Collects the message boxes the window shows; the join test reads their texts.
    t6test::MessageRecorder messages;
    std::unique_ptr<TForm2> window;
};

TEST_F(RfToolWindow, ControlsKeepTheirNamesAndStartDisabled)
{
    EXPECT_EQ(window->size(), QSize(787, 158));
    for (const char* name : {"LMDButton1", "rkVistaPanel2", "rkVistaPanel4", "rkVistaPanel3", "Panel5", "PaintBox1",
                             "rkVistaPanel1", "VistaProBar1", "LMDSimpleLabel1", "Shape1", "Shape2", "Shape3",
                             "Shape4", "Shape5", "Label1", "Label2", "Label3", "Label4", "Label5"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    struct ButtonCase {
        QPushButton* button;
        const char* text;
    };
    // With no device, each of the four buttons shows its text and is disabled.
    for (auto c : {ButtonCase{ui().GlassButton1, "Scan"}, ButtonCase{ui().GlassButton2, "Stop"},
                   ButtonCase{ui().rkGlassButton1, "Join"}, ButtonCase{ui().GlassButton3, "Kalibrierung"}}) {
        EXPECT_EQ(c.button->text(), c.text);
        EXPECT_FALSE(c.button->isEnabled()) << c.text;
    }
    EXPECT_FALSE(ui().rkVistaPanel3->isVisibleTo(window.get()));
    EXPECT_EQ(ui().PaintBox1->size(), QSize(765, 63));
    EXPECT_EQ(ui().Panel5->geometry(), QRect(10, 48, 767, 65));
    EXPECT_EQ(ui().VistaProBar1->maximum(), 2550);
    EXPECT_EQ(ui().Label1->text(), "Kanal frei");
    EXPECT_EQ(ui().Label5->text(), "Kanal nicht getestet");
    // Legend: label 10 px right of its shape, next shape 20 px right of the label.
    EXPECT_EQ(ui().Label1->x(), ui().Shape1->x() + 30);
    // QRect::right() is x + width - 1, so right() + 1 is the first column past the label.
    EXPECT_EQ(ui().Shape2->x(), ui().Label1->geometry().right() + 1 + 20);

    // No device: the map is white cells on black.
    const QImage img = map();
    // Inside cell 0 at (7, 20). Column 14 is the gap, and row 57 is below the cells where the
    // marker bar is drawn.
    EXPECT_EQ(img.pixelColor(7, 20), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(14, 20), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(7, 57), QColor(Qt::black));
    // The window's own bitmap matches what was rendered.
    EXPECT_EQ(window->mapBitmap().pixelColor(7, 20), QColor(Qt::white));
}

// Without a radio device the title says so and the message line says why
// every button is grey; a device taken clears both, its removal brings them
// back.
TEST_F(RfToolWindow, DeviceTakenEnablesScanAndJoin)
{
    const auto expectNoDevice = [&] {
        EXPECT_EQ(window->windowTitle(), "RFTool - ohne Geräte");
        EXPECT_EQ(ui().LMDSimpleLabel1->text(), "Kein Funkgerät angeschlossen.");
        EXPECT_TRUE(ui().LMDSimpleLabel1->toolTip().contains("USB")) << ui().LMDSimpleLabel1->toolTip().toStdString();
        EXPECT_FALSE(ui().GlassButton1->isEnabled());
        EXPECT_FALSE(ui().rkGlassButton1->isEnabled());
    };
    expectNoDevice();
    // The whole line fits its label.
    EXPECT_LE(ui().LMDSimpleLabel1->fontMetrics().horizontalAdvance(ui().LMDSimpleLabel1->text()),
              ui().LMDSimpleLabel1->width());

    const QByteArray path = plugRadio();
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_TRUE(ui().rkGlassButton1->isEnabled());
    EXPECT_FALSE(ui().GlassButton2->isEnabled());
    EXPECT_NE(window->CurrentDevice(), nullptr);
    EXPECT_EQ(window->windowTitle(), "RFTool");
    EXPECT_TRUE(ui().LMDSimpleLabel1->text().isEmpty()) << ui().LMDSimpleLabel1->text().toStdString();
    EXPECT_TRUE(ui().LMDSimpleLabel1->toolTip().isEmpty());

    // checkDevices is called explicitly so the removal is seen without waiting for a device poll.
    backend->unplug(path);
    hid->checkDevices();
    expectNoDevice();
}

TEST_F(RfToolWindow, MapShowsScanColoursAndTheMarker)
{
    plugRadio();
    scanWithLink(37);
    const QImage img = map();
    EXPECT_EQ(img.pixelColor(2, 30), QColor(0, 255, 0));       // group 0 free
    EXPECT_EQ(img.pixelColor(17, 30), QColor(255, 255, 0));    // group 1: two busy
    EXPECT_EQ(img.pixelColor(32, 30), QColor(255, 0, 0));      // group 2: four busy
    EXPECT_EQ(img.pixelColor(47, 30), QColor(255, 255, 255));  // group 3: first channel silent
    // Group 40 has only channel 200 busy and is already yellow, so one busy channel is enough for
    // yellow.
    EXPECT_EQ(img.pixelColor(40 * 15 + 2, 30), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(44, 30), QColor(0, 0, 0));        // gap
    // Marker on group 7: blue bar below, blue frame and hatching over lime.
    EXPECT_EQ(img.pixelColor(7 * 15 + 5, 57), QColor(0, 0, 255));
    // Only the marked group has the bar; group 6 next to it stays black.
    EXPECT_EQ(img.pixelColor(6 * 15 + 5, 57), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(7 * 15, 0), QColor(0, 0, 255));
    // Counts pixels inside group 7's frame, which covers columns 106 to 117 and rows 1 to 51. Both
    // the hatching and the lime below it must show.
    int blue = 0, lime = 0;
    for (int x = 7 * 15 + 1; x < 7 * 15 + 13; ++x)
        for (int y = 1; y < 52; ++y) {
            const QColor c = img.pixelColor(x, y);
            blue += c == QColor(0, 0, 255);
            lime += c == QColor(0, 255, 0);
        }
    EXPECT_GT(blue, 0);
    EXPECT_GT(lime, 0);
}

TEST_F(RfToolWindow, ScanRunsWithOnlyStopAndRefusesToClose)
{
    // Each reply is held for 20 ms, so every advance(20) lets exactly one channel's answer
    // through. After the first one, progress stands at 1 of 2550.
    radio->replyDelayMs = 20;
    plugRadio();
    QTest::mouseClick(ui().GlassButton1, Qt::LeftButton);
    EXPECT_TRUE(ui().GlassButton2->isEnabled());
    EXPECT_FALSE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().rkGlassButton1->isEnabled());
    // Nothing tested yet: the map shows white cells, not a black field.
    for (const QImage& img : {window->mapBitmap(), map()}) {
        EXPECT_EQ(img.pixelColor(7, 20), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(50 * 15 + 7, 40), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(14, 20), QColor(Qt::black));
    }
    advance(20);
    EXPECT_EQ(ui().VistaProBar1->value(), 1);
    EXPECT_FALSE(tryClose());
    QTest::mouseClick(ui().GlassButton2, Qt::LeftButton);
    // Stop does not end the scan at once; the close is refused until the pending reply has come
    // in.
    EXPECT_FALSE(tryClose());  // until the channel's wait has ended
    advance(20);
    EXPECT_EQ(ui().VistaProBar1->value(), 0);
    EXPECT_FALSE(ui().GlassButton2->isEnabled());
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_TRUE(tryClose());
}

TEST_F(RfToolWindow, JoinRefusesToCloseAndReportsItsResult)
{
    plugRadio();
    QTest::mouseClick(ui().rkGlassButton1, Qt::LeftButton);
    EXPECT_FALSE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().rkGlassButton1->isEnabled());
    EXPECT_FALSE(tryClose());
    // 700 ms in all, in three steps, carries the join through to its single result message.
    advance(500);
    advance(100);
    advance(100);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Join erfolgreich");
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_TRUE(tryClose());
}

TEST_F(RfToolWindow, HoverShowsTheGroupAndAClickChangesTheChannel)
{
    plugRadio();
    scanWithLink(37);
    moveMouse(7);
    EXPECT_EQ(ui().LMDSimpleLabel1->text(), "Kanal:00");
    EXPECT_EQ(ui().PaintBox1->cursor().shape(), Qt::PointingHandCursor);
    // Group 2 is red (four busy), so it gets no hand cursor and a left click on it sends no
    // channel change (command 0xA3).
    moveMouse(32);  // red group
    EXPECT_EQ(ui().LMDSimpleLabel1->text(), "Kanal:02");
    EXPECT_EQ(ui().PaintBox1->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(ui().PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(32, 20));
    EXPECT_TRUE(radio->commands(0xA3).empty());

    // x = 764 is group 50, the last group on the map. A right click there sends exactly one 0xA3,
    // with 252 at byte 9.
    moveMouse(764);
    QTest::mouseClick(ui().PaintBox1, Qt::RightButton, Qt::NoModifier, QPoint(764, 20));
    ASSERT_EQ(radio->commands(0xA3).size(), 1u);
    EXPECT_EQ(std::uint8_t(radio->commands(0xA3)[0][9]), 252);
    // Lets the reply to the channel change arrive before the label and the marker are checked.
    pump();
    EXPECT_EQ(ui().LMDSimpleLabel1->text(), "Kanalwechsel erfolgreich.");
    // The marker bar moves to group 50 and leaves group 7.
    EXPECT_EQ(map().pixelColor(50 * 15 + 5, 57), QColor(0, 0, 255));
    EXPECT_EQ(map().pixelColor(7 * 15 + 5, 57), QColor(0, 0, 0));
}

TEST_F(RfToolWindow, RemovalLeavesAWhiteMap)
{
    const QByteArray path = plugRadio();
    scanWithLink(37);
    backend->unplug(path);
    // Unlike the device test, no checkDevices call is made here; pumping events alone carries the
    // removal through.
    pump();
    EXPECT_FALSE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().rkGlassButton1->isEnabled());
    const QImage img = map();
    EXPECT_EQ(img.pixelColor(2, 30), QColor(Qt::white));
    // The scan colours and the marker bar are cleared together.
    EXPECT_EQ(img.pixelColor(7 * 15 + 5, 57), QColor(Qt::black));
}

// Writes a picture of the window after a simulated scan to the file named by
// T6_RFTOOL_SCREENSHOT (for the documentation).
TEST_F(RfToolWindow, ScreenshotAfterScan)
{
    plugRadio();
    for (int c : {60, 61, 62, 101, 102, 150, 151, 152, 153, 230, 231})
        radio->occupancy[std::size_t(c)] = 1;
    // The extra busy channels make several groups yellow or red, and the marker goes on group 27
    // (channel 137).
    scanWithLink(137);
    window->show();
    // Hovering at x = 405 (group 27) fills the message line for the picture.
    moveMouse(405);
    const QImage shot = window->grab().toImage();
    // grab() returns device pixels, so the size scales with devicePixelRatio.
    EXPECT_EQ(shot.size(), QSize(787, 158) * window->devicePixelRatio());
    const QString file = qEnvironmentVariable("T6_RFTOOL_SCREENSHOT");
    // With the variable unset, nothing is written and the test only checks the size.
    if (!file.isEmpty()) {
        EXPECT_TRUE(shot.save(file));
    }
}

}  // namespace
