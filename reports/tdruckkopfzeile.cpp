/*
 * Runs the report-header settings dialog: four line edits and a logo preview that write straight
 * into the shared AcquisitionState. Leaving an edit (caught by the event filter) stores its line,
 * and every button first stores the focused line. Each showing snapshots the lines and the logo
 * path so that "Abbrechen" can put them back. done() decides whether a close keeps the edits and
 * calls confirmed. FormResize places every widget by hand in 96-dpi units scaled to the screen.
 */
#include "reports/tdruckkopfzeile.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QScreen>

#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_list.h"
#include "platform/ui/file_dialog.h"
#include "ui_tdruckkopfzeile.h"

namespace t6 {
namespace {

// Converts a value laid out for 96 dpi to this widget's logical dpi; for example, at 144 dpi 10
// becomes 10 * 144 / 96 = 15, with integer division rounding down.
int Scale(const QWidget* w, int value)
{
    return value * w->logicalDpiY() / 96;
}

} // namespace

TDruckKopfzeile::TDruckKopfzeile(AcquisitionState& state, const PictureList* pictures, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TDruckKopfzeile>())
    , state_(state)
{
    ui_->setupUi(this);
    if (pictures) {
        // Both image areas show the same options icon; without a picture list they stay empty.
        ui_->Image1->setPixmap(pictures->pixmap(pic::OptionsIcon));
        ui_->Image2->setPixmap(pictures->pixmap(pic::OptionsIcon));
    }
    for (int k = 1; k <= 4; ++k) {
        // The filter reports focus loss, so a line is stored as soon as the user leaves it.
        Edit(k)->installEventFilter(this);
        // A line takes no more than the report prints of it.
        Edit(k)->setMaxLength(CustomerHeader::kLineChars);
    }
    // The handlers are public members, so they can also be called directly, without a click.
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, &TDruckKopfzeile::LMDButton1Click);
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, &TDruckKopfzeile::rkGlassButton2Click);
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, &TDruckKopfzeile::rkGlassButton3Click);
    connect(ui_->rkGlassButton4, &QPushButton::clicked, this, &TDruckKopfzeile::rkGlassButton4Click);
    connect(ui_->rkGlassButton5, &QPushButton::clicked, this, &TDruckKopfzeile::rkGlassButton5Click);
    // FormCreate relies on the edits and labels that setupUi created.
    FormCreate();
}

TDruckKopfzeile::~TDruckKopfzeile() = default;

// Returns nullptr outside 1..4; every caller in this file passes only 1..4.
QLineEdit* TDruckKopfzeile::Edit(int line) const
{
    switch (line) {
    case 1:
        return ui_->LMDEdit1;
    case 2:
        return ui_->LMDEdit2;
    case 3:
        return ui_->LMDEdit3;
    case 4:
        return ui_->LMDEdit4;
    default:
        return nullptr;
    }
}

void TDruckKopfzeile::FormCreate()
{
    for (int k = 1; k <= 4; ++k)
        Edit(k)->setText(state_.CustomerHeaderData.Line(k - 1));
    // FormResize replaces this size with a fixed one computed from the layout.
    resize(100, 100);
    FormResize();
}

void TDruckKopfzeile::FormShow()
{
    for (int k = 1; k <= 4; ++k) {
        // The backup is taken on each showing, so "Abbrechen" restores what the lines held when
        // the window last appeared, not what they held at construction.
        headerLineBackup_[size_t(k - 1)] = state_.CustomerHeaderData.Line(k - 1);
        Edit(k)->setText(headerLineBackup_[size_t(k - 1)]);
    }
    FormResize();
    logoPathBackup_ = state_.ProgramSettings.Kundenlogo;
    // A logo file that has gone is not shown; the picture area keeps what
    // it showed.
    if (QFileInfo(logoPathBackup_).isFile())
        ShowLogo(logoPathBackup_);
}

void TDruckKopfzeile::ShowLogo(const QString& path)
{
    // An undecodable file clears the preview but leaves the stored logo path as it is.
    const QImage picture = QImageReader(path).read();
    if (picture.isNull()) {
        ui_->Image3->clear();
        return;
    }
    // The preview is scaled to the picture area, capped at 4000 x 4000, and keeps the picture's
    // aspect ratio.
    const QSize room = ui_->Image3->size().boundedTo(QSize(4000, 4000));
    ui_->Image3->setPixmap(QPixmap::fromImage(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TDruckKopfzeile::LMDEditExit(int line)
{
    if (QLineEdit* e = Edit(line))
        state_.CustomerHeaderData.SetLine(line - 1, e->text()); // cut to 35 characters
}

void TDruckKopfzeile::TakeOverFocusedEdit()
{
    for (int k = 1; k <= 4; ++k)
        if (Edit(k)->hasFocus())
            LMDEditExit(k);
}

void TDruckKopfzeile::LMDButton1Click()
{
    TakeOverFocusedEdit();
    accept();
}

void TDruckKopfzeile::rkGlassButton2Click()
{
    TakeOverFocusedEdit();
    // The focused line is stored first and then overwritten by its backup, so the text typed into
    // it is discarded.
    for (int k = 0; k < 4; ++k)
        state_.CustomerHeaderData.SetLine(k, headerLineBackup_[size_t(k)]);
    state_.ProgramSettings.Kundenlogo = logoPathBackup_;
    // Tells done() that this reject came from "Abbrechen", so done() neither stores the focused
    // line nor calls confirmed.
    restored_ = true;
    reject();
}

void TDruckKopfzeile::done(int result)
{
    // "OK", Escape and the close box all arrive here with restored_ false and count as keeping;
    // the flag is reset so the next close starts unmarked.
    const bool keep = !restored_;
    restored_ = false;
    if (keep)
        TakeOverFocusedEdit(); // the close box takes no focus
    QDialog::done(result);
    // confirmed runs only after QDialog::done, once the dialog has closed.
    if (keep && confirmed)
        confirmed();
}

void TDruckKopfzeile::rkGlassButton3Click()
{
    TakeOverFocusedEdit();
    const QString file = chooseLogoFile
        ? chooseLogoFile()
        : AskFileToOpen(this, tr("Logo auswählen"), tr("Bitmaps (*.bmp)"));
    if (file.isEmpty())
        return;
    // The path is stored as an absolute path, so it does not depend on the working folder; an
    // empty answer from the chooser above leaves everything unchanged.
    state_.ProgramSettings.Kundenlogo = QFileInfo(file).absoluteFilePath();
    ShowLogo(state_.ProgramSettings.Kundenlogo);
}

void TDruckKopfzeile::rkGlassButton5Click()
{
    TakeOverFocusedEdit();
    // The question defaults to No; declining leaves both the path and the preview untouched.
    if (!AskYesNoDefaultNo(Str("Möchten Sie die Verknüpfung wirklich löschen?")))
        return;
    state_.ProgramSettings.Kundenlogo.clear();
    ui_->Image3->clear();
}

void TDruckKopfzeile::rkGlassButton4Click()
{
    TakeOverFocusedEdit();
    if (testPrint)
        testPrint();
}

void TDruckKopfzeile::FormResize()
{
    // Guards against re-entry, because the setFixedSize call below can resize the window and so
    // lead back to resizeEvent.
    if (layingOut_)
        return;
    layingOut_ = true;
    const auto s = [this](int v) { return Scale(this, v); };
    // The edits start 15 scaled units to the right of the first label's natural width, so all four
    // edits line up on one left edge.
    const int editLeft = ui_->LMDLabel1->sizeHint().width() + s(15);
    const int tops[] = { 50, 80, 110, 140 };
    QLabel* labels[] = { ui_->LMDLabel1, ui_->LMDLabel2, ui_->LMDLabel3, ui_->LMDLabel4 };
    for (int k = 1; k <= 4; ++k) {
        QLineEdit* e = Edit(k);
        const int h = e->sizeHint().height();
        e->setGeometry(editLeft, s(tops[k - 1]), s(310), h);
        QLabel* l = labels[k - 1];
        const int lh = l->sizeHint().height();
        // Each label is centred vertically on its edit; for example, an edit at y 50 with height
        // 24 and a label 16 high puts the label at 50 + 12 - 8 = 54.
        l->setGeometry(s(10), e->y() + h / 2 - lh / 2, l->sizeHint().width(), lh);
    }
    const QRect e4 = ui_->LMDEdit4->geometry();
    // The text panel reaches 10 scaled units past the fourth edit's right and bottom edges.
    ui_->LMDSimplePanel1->setGeometry(s(5), s(5), e4.right() + 1 + s(10), e4.bottom() + 1 + s(10));
    const QRect text = ui_->LMDSimplePanel1->geometry();
    ui_->LMDSimplePanel18->setGeometry(s(5), text.bottom() + 1 + s(10), text.width(), s(60));
    const QRect buttons = ui_->LMDSimplePanel18->geometry();
    // The logo panel runs from the top margin to the bottom of the button panel, and its width is
    // 7/3 of its height, so 150 high gives 350 wide.
    const int logoHeight = buttons.bottom() + 1 - s(5);
    ui_->LMDSimplePanel8->setGeometry(text.width() + s(15), s(5), logoHeight * 7 / 3, logoHeight);
    // The gap and the frame widths come from the button panel's width. At 600 they give frames of
    // 200, 200 and 120 with gaps of 20, each frame 30 high and centred vertically.
    const int g = buttons.width() / 30;
    const int widths[] = { buttons.width() / 3, buttons.width() / 3, buttons.width() / 5 };
    QWidget* frames[] = { ui_->rkVistaPanel1, ui_->rkVistaPanel2, ui_->rkVistaPanel3 };
    int left = g;
    for (int i = 0; i < 3; ++i) {
        frames[i]->setGeometry(left, (buttons.height() - s(30)) / 2, widths[i], s(30));
        left += widths[i] + g;
    }
    // The logo panel: title, picture area, the two buttons below it.
    const QRect logo = ui_->LMDSimplePanel8->geometry();
    const int bh = s(26);
    // The picture area leaves 40 units at the top for the title and room below for the button row
    // with its margins.
    ui_->Image3->setGeometry(s(10), s(40), logo.width() - s(20), logo.height() - s(40) - bh - s(20));
    // The two buttons share the width left after three 10-unit margins; for example, 350 at 96 dpi
    // gives half = 160 each.
    const int half = (logo.width() - s(30)) / 2;
    ui_->rkGlassButton3->setGeometry(s(10), logo.height() - bh - s(10), half, bh);
    ui_->rkGlassButton5->setGeometry(s(20) + half, logo.height() - bh - s(10), half, bh);
    // The window is fixed 5 units beyond the logo panel's right edge and the button panel's bottom
    // edge.
    setFixedSize(logo.right() + 1 + s(5), buttons.bottom() + 1 + s(5));
    layingOut_ = false;
}

void TDruckKopfzeile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs after the base class, so the backups and the preview are refreshed on every
    // showing.
    FormShow();
}

void TDruckKopfzeile::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TDruckKopfzeile::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

bool TDruckKopfzeile::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        for (int k = 1; k <= 4; ++k)
            if (watched == Edit(k))
                LMDEditExit(k);
    return QDialog::eventFilter(watched, event);
}

} // namespace t6
