/*
 * Shows and edits the autostart threshold. Each show the program makes loads the track bar from
 * ProgramSettings, and each move updates the bar's hint. "OK" writes the position back, runs
 * `confirmed` and closes; "Abbrechen" closes without writing.
 */
#include "core/dialogs/tform13.h"

#include <QEvent>
#include <QShowEvent>

#include "core/dialogs/autostart_threshold.h"
#include "ui_tform13.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"

namespace t6 {

TForm13::TForm13(AcquisitionState& state, const PictureList* pictures, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm13>()), state_(state), pictures_(pictures)
{
    ui_->setupUi(this);
    setModal(true);
    // The range is set before any show, so setValue in FormShow holds a stored value to 10..100.
    ui_->TrackBar1->setRange(kAutostartMin, kAutostartMax);
    connect(ui_->TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { rkGlassButton2Click(); });
    FormCreate();
}

TForm13::~TForm13() = default;

void TForm13::FormCreate()
{
    if (pictures_ && pictures_->has(pic::OptionsIcon))
        ui_->Image2->setPixmap(pictures_->pixmap(pic::OptionsIcon));
}

void TForm13::FormShow()
{
    ui_->TrackBar1->setValue(AutostartTrackPosition(state_.ProgramSettings.autostart_schwelle));
    // setValue emits valueChanged only when the value changes, so this direct call sets the hint
    // even when the stored threshold equals the bar's current position.
    TrackBar1Change();
}

void TForm13::TrackBar1Change()
{
    ui_->TrackBar1->setToolTip(AutostartHint(ui_->TrackBar1->value()));
}

void TForm13::rkGlassButton1Click()
{
    ApplyAutostartThreshold(state_.ProgramSettings, ui_->TrackBar1->value());
    // `confirmed` runs before accept, with the threshold already in the settings record it writes.
    if (confirmed)
        confirmed();
    accept();
}

void TForm13::rkGlassButton2Click()
{
    reject();
}

void TForm13::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as a restore after minimizing.
    // Only a show made by the program reloads the bar, so a restore keeps a position not yet
    // confirmed.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TForm13::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

}  // namespace t6
