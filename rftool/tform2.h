#pragma once
// The service tool's window: buttons, message label, channel map, progress
// bar and legend. It renders the RadioSession and forwards its events.
#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/hid/hid_controller.h"
#include "rftool/radio_session.h"

namespace Ui {
class TForm2;
}
class QPainter;

namespace t6::rftool {

// While no radio device is taken: the note after the title, the line in
// the message label and its tool tip.
inline constexpr const char* kNoDeviceTitleNote = " - ohne Geräte";
inline constexpr const char* kNoDeviceLine = "Kein Funkgerät angeschlossen.";
inline constexpr const char* kNoDeviceHint
    = "Scan, Join und Kanalwechsel sind erst möglich, wenn das Funkgerät per USB angeschlossen ist.";

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // timers = false leaves every timer off (tests drive the session).
    TForm2(hid::HidController& hidCtl, int scanParameter, bool timers = true, QWidget* parent = nullptr);
    ~TForm2() override;

    RadioSession& session() { return *session_; }
    hid::HidDevice* CurrentDevice() const { return session_->currentDevice(); }
    const QImage& mapBitmap() const { return MapBitmap; }
    Ui::TForm2& ui() { return *ui_; }

    // Handlers of the form.
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void Button11111Click();
    void Name1112Click();
    void rkGlassButton1Click();
    void GlassButton3Click();
    void PaintBox1Paint(QPainter& painter);
    void PaintBox1MouseMove(int x, int y);
    void PaintBox1MouseDown(int x, int y);

    // Map drawing into MapBitmap.
    void DrawChannelMap();
    void RedrawChannelMap();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutLegend();
    void paintCells();
    void render();

    std::unique_ptr<Ui::TForm2> ui_;
    hid::HidController& hidCtl_;
    std::unique_ptr<RadioSession> session_;
    bool timers_;
    QImage MapBitmap;
    bool closed_ = false;
};

}  // namespace t6::rftool
