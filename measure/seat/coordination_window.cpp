/*
 * Runs the coordination check in two dialogs. The start dialog writes the chosen variant (with or
 * without the platform) into the shared acquisition state; the check window then drives the
 * exercises from a ten-second timer. Showing the check window resets it and starts the timer. Each
 * firing asks NextCoordinationStep for the next exercise, runs it through the services'
 * RunExercise (which CoordinationRunner builds from an action runner and the exercise windows),
 * scores the readout and lays the window out for the new mode. A finished check can be saved as
 * one row and printed from the labels it shows; closing stops the timer and clears
 * CoordinationRunning.
 */
#include "measure/seat/coordination_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/tform5.h"
#include "measure/seat/seat_window.h"
#include "platform/common/messages.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/ui/no_default_buttons.h"
#include "reports/print_to_pdf.h"
#include "ui_seat_window.h"
#include "ui_tform12.h"
#include "ui_tkoord_auswahl_form.h"

namespace t6 {
namespace {

// Vertical distance between two result rows; the total band counts as one more row in the panel's
// height.
constexpr int kRowPitch = 50;
// The pause before each exercise: the first one starts ten seconds after the check is shown or
// restarted.
constexpr int kExercisePauseMs = 10000;

QString Tr(const char* text)
{
    return QCoreApplication::translate("TForm12", text);
}

void SetPixelFont(QWidget* w, int px, bool bold = false)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setBold(bold);
    w->setFont(f);
}

int TextWidth(QLabel* label)
{
    // Four pixels of slack over the text's advance, so the label does not clip its text.
    return label->fontMetrics().horizontalAdvance(label->text()) + 4;
}

// Places a label of its text's width with its vertical centre on cy.
void PlaceCentred(QLabel* label, int left, int cy, int width = -1)
{
    // The label is one font line plus two pixels high: an 18 px line gives h = 20, so a label
    // centred on 25 starts at y 15.
    const int h = label->fontMetrics().height() + 2;
    label->setGeometry(left, cy - h / 2, width < 0 ? TextWidth(label) : width, h);
}

} // namespace

// --- Start dialog --------------------------------------------------------------------

TKoord_Auswahl_Form::TKoord_Auswahl_Form(AcquisitionState& state, const PictureList* pictures, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TKoord_Auswahl_Form>())
    , st_(state)
    , pictures_(pictures)
{
    ui_->setupUi(this);
    setFixedSize(size());
    SetPixelFont(ui_->Label1, 21, true);
    // The radio buttons write the choice straight into the shared acquisition state; the dialog
    // keeps no copy of it.
    connect(ui_->RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(ui_->RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
}

TKoord_Auswahl_Form::~TKoord_Auswahl_Form() = default;

// The large pictures are made when the dialog shows and let go when it
// hides: the dialog lives as long as the program but is rarely open.
void TKoord_Auswahl_Form::showEvent(QShowEvent* event)
{
    if (pictures_) {
        ui_->Image11->setPixmap(pictures_->pixmap(pic::CoordinationHeader));
        ui_->Image1->setPixmap(pictures_->pixmap(pic::SeatPicture));
        ui_->Image2->setPixmap(pictures_->pixmap(pic::PlatformPicture));
        ui_->Image3->setPixmap(pictures_->pixmap(pic::SeatPicture));
    }
    QDialog::showEvent(event);
    // The choice shown is the one that runs: the action offers the platform
    // afresh at every showing.
    if (st_.CoordinationWithPlatform)
        ui_->RadioButton1->setChecked(true);
    else
        ui_->RadioButton2->setChecked(true);
}

void TKoord_Auswahl_Form::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Each picture is released after the base hide, so a hidden dialog holds no pixmaps; showEvent
    // loads them again.
    for (QLabel* image : { ui_->Image11, ui_->Image1, ui_->Image2, ui_->Image3 })
        image->setPixmap(QPixmap());
}

// The white ground, painted rather than set by a style sheet, which would be
// resolved and cached for every control of this long-lived dialog.
void TKoord_Auswahl_Form::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

void TKoord_Auswahl_Form::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
}

void TKoord_Auswahl_Form::RadioButton1Click()
{
    st_.CoordinationWithPlatform = true;
}

void TKoord_Auswahl_Form::RadioButton2Click()
{
    st_.CoordinationWithPlatform = false;
}

void TKoord_Auswahl_Form::rkGlassButton1Click()
{
    done(1);
}

// --- Check window: creation, show and close ---------------------------------------------

TForm12::TForm12(const CoordinationServices& services, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TForm12>())
    , services_(services)
{
    ui_->setupUi(this);
    // While the timer runs it fires every ten seconds; Timer1Timer stops it at once, so each
    // firing handles one step.
    Timer1.setInterval(kExercisePauseMs);
    connect(&Timer1, &QTimer::timeout, this, &TForm12::Timer1Timer);
    if (const PictureList* pictures = services_.Pictures) {
        ui_->Image12->setPixmap(
            pictures->pixmap(pic::PatientIcon).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // The picture places show the exercises' pictograms.
    const std::array<Row, 4> rows = Rows();
    // Row i takes pictogram i, in the order of CoordinationExercise; an empty image leaves the
    // designed picture in place.
    for (std::size_t i = 0; i < 4; ++i) {
        const QImage& p = services_.Pictograms[i];
        if (!p.isNull())
            rows[i].Picture->setPixmap(
                QPixmap::fromImage(p.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    ApplyFonts();
    // The points column's width is read once from the designed total label, before ArrangeControls
    // resizes that label, and is then used for every points label.
    ScoreLabelWidth = ui_->Label23->width();
    ui_->rkVistaPanel5->setStyleSheet(QStringLiteral(
        "#rkVistaPanel5 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdef99, stop:1 #f3ce05); }"));
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { rkGlassButton2Click(); });
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, [this] { rkGlassButton3Click(); });
    connect(ui_->rkGlassButton4, &QPushButton::clicked, this, [this] { rkGlassButton4Click(); });
    // The check runs the exercise windows from here: Return or Enter must
    // not press one of its buttons.
    ClearDefaultButtons(*this);
    ui_->Image12->installEventFilter(this);
    ui_->Image12->setCursor(Qt::PointingHandCursor);
    ArrangeControls(coordmode::Start);
}

TForm12::~TForm12() = default;

void TForm12::ApplyFonts()
{
    for (const Row& r : Rows()) {
        SetPixelFont(r.Title, 21);
        SetPixelFont(r.Caption, 17);
        SetPixelFont(r.Points, 17);
    }
    SetPixelFont(ui_->Label1, 21, true);
    SetPixelFont(ui_->Label6, 21);
    SetPixelFont(ui_->Label22, 17, true);
    SetPixelFont(ui_->Label23, 17, true);
}

std::array<TForm12::Row, 4> TForm12::Rows() const
{
    // Index n - 1 serves row n and also the exercise with that enum value, because Timer1Timer
    // turns the exercise into a row index with static_cast<int>.
    return { Row { ui_->Label2, ui_->Image1, ui_->Label7, ui_->Label8 },
        Row { ui_->Label3, ui_->Image2, ui_->Label10, ui_->Label11 },
        Row { ui_->Label4, ui_->Image3, ui_->Label13, ui_->Label14 },
        Row { ui_->Label5, ui_->Image4, ui_->Label19, ui_->Label20 } };
}

void TForm12::showEvent(QShowEvent* event)
{
    // The header picture is made at show and let go at hide, as in the
    // start dialog.
    if (services_.Pictures && ui_->Image11->pixmap().isNull())
        ui_->Image11->setPixmap(services_.Pictures->pixmap(pic::CoordinationHeader));
    QDialog::showEvent(event);
    // Only a show that the program asks for restarts the check; a spontaneous show, which the
    // window system causes, keeps the run going.
    if (!event->spontaneous())
        FormShow();
}

void TForm12::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        ui_->Image11->setPixmap(QPixmap());
}

void TForm12::FormShow()
{
    // The result shows the loaded patient's name.
    if (services_.Patientname)
        ui_->Patientname->setText(services_.Patientname());
    services_.State->CoordinationRunning = true;
    rkGlassButton1Click();
}

void TForm12::done(int result)
{
    // close(), Escape, accept and reject all end in done, so the timer is stopped and the running
    // flag cleared before the dialog closes.
    FormClose();
    QDialog::done(result);
}

void TForm12::FormClose()
{
    services_.State->CoordinationRunning = false;
    Timer1.stop();
}

void TForm12::rkGlassButton2Click()
{
    close();
}

// The white ground, as in the start dialog.
void TForm12::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

void TForm12::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the patient name to its designed text, so the name is kept and put
        // back; the tooltips and row captions are then set again from the current points and mode.
        const QString name = ui_->Patientname->text();
        ui_->retranslateUi(this);
        ui_->Patientname->setText(name);
        for (int i = 0; i < 4; ++i)
            ShowPoints(i);
        ArrangeControls(mode_);
    }
}

bool TForm12::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->Image12 && event->type() == QEvent::MouseButtonRelease) {
        // A release on the patient icon is consumed here; other events go to the base filter.
        Image12Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm12::Image12Click()
{
    // The patient picker may throw; the error is shown, and the name label is refreshed either
    // way.
    try {
        if (services_.OeffnePatient)
            services_.OeffnePatient();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    if (services_.Patientname)
        ui_->Patientname->setText(services_.Patientname());
}

// --- The run ---------------------------------------------------------------------------

void TForm12::rkGlassButton1Click()
{
    // A restart clears every row and the total and disables Save until the check ends. It then
    // waits the full pause before the lateral exercise.
    CoordinationStep = 1;
    ui_->rkGlassButton3->setEnabled(false);
    points_.fill(std::nullopt);
    done_.fill(false);
    for (int i = 0; i < 4; ++i)
        ShowPoints(i);
    ArrangeControls(coordmode::Start);
    Timer1.start();
}

void TForm12::Timer1Timer()
{
    // Stopping first keeps a second firing from starting another step while the exercise runs; the
    // timer starts again only at the end of the step, when the plan asks for it.
    Timer1.stop();
    const bool withPlatform = services_.State->CoordinationWithPlatform;
    const CoordinationStepPlan next = NextCoordinationStep(CoordinationStep, withPlatform);
    // While the exercise runs, CoordinationStep already names the following step; a close during
    // the exercise returns with that value and without the new mode.
    ++CoordinationStep;
    if (next.Exercise) {
        const int i = static_cast<int>(*next.Exercise);
        ExerciseReadout readout;
        if (services_.RunExercise)
            readout = services_.RunExercise(*next.Exercise);
        const ExerciseResult r = EvaluateExercise(*next.Exercise, readout);
        // A value is stored even for an exercise that is not done (0 points), so that row counts
        // in the total and shows red; a row that never ran stays empty.
        points_[static_cast<std::size_t>(i)] = r.Points;
        done_[static_cast<std::size_t>(i)] = r.Done;
        ShowPoints(i);
        // The check window was closed while the exercise ran (the program
        // ends): nothing follows.
        if (!isVisible())
            return;
    }
    CoordinationStep = next.Step;
    if (next.TimerOn)
        Timer1.start();
    else
        ui_->rkGlassButton3->setEnabled(true);
    ArrangeControls(next.Mode);
}

void TForm12::ShowPoints(int row)
{
    const Row r = Rows()[static_cast<std::size_t>(row)];
    const std::optional<std::int32_t>& p = points_[static_cast<std::size_t>(row)];
    // A done 734 shows a black "734"; an exercise whose window recorded nothing shows a red "0"
    // with the not-done tooltip; a row that never ran shows nothing.
    r.Points->setText(p ? QString::number(*p) : QString());
    const bool notDone = p && !done_[static_cast<std::size_t>(row)];
    r.Points->setStyleSheet(notDone ? QStringLiteral("color: red;") : QString());
    r.Points->setToolTip(notDone ? Tr("Die Übung wurde nicht durchgeführt.") : QString());
}

std::optional<std::int32_t> TForm12::Total() const
{
    return CoordinationTotal(points_);
}

// --- Layout ----------------------------------------------------------------------------

void TForm12::ArrangeControls(int mode)
{
    using namespace coordmode;
    mode_ = mode;
    const std::array<Row, 4> rows = Rows();

    // Captions first: the points column starts after the widest of them.
    int captionWidth = TextWidth(ui_->Label22);
    for (int n = 1; n <= 4; ++n) {
        const Row& r = rows[static_cast<std::size_t>(n - 1)];
        const bool notDone = points_[static_cast<std::size_t>(n - 1)] && !done_[static_cast<std::size_t>(n - 1)];
        // Captions are set for hidden rows too, so a later mode shows the right one.
        if (RowWaiting(mode, CoordinationStep, n))
            r.Caption->setText(Str("Warten..."));
        else if (notDone)
            r.Caption->setText(Tr("Nicht durchgeführt:"));
        else
            r.Caption->setText(Tr("Punkte:"));
        r.Caption->setStyleSheet(notDone ? QStringLiteral("color: red;") : QString());
        if (RowShown(mode, n))
            captionWidth = std::max(captionWidth, TextWidth(r.Caption));
    }

    int shown = 0;
    int a = 0;
    for (int n = 1; n <= 4; ++n) {
        const Row& r = rows[static_cast<std::size_t>(n - 1)];
        const bool show = RowShown(mode, n);
        r.Title->setVisible(show);
        r.Picture->setVisible(show);
        r.Caption->setVisible(show);
        r.Points->setVisible(RowPointsVisible(mode, CoordinationStep, n));
        if (!show)
            continue;
        // Shown rows are packed from the top: the k-th shown row's title starts at k * 50 + 25,
        // whatever its row number.
        const int top = shown * kRowPitch + 25;
        r.Title->setGeometry(20, top, TextWidth(r.Title), r.Title->fontMetrics().height() + 2);
        // Column a follows the first shown row's title, so the pictures, captions and points of
        // all rows share one x.
        if (shown == 0)
            a = r.Title->geometry().right() + 60;
        const int cy = r.Title->geometry().center().y();
        r.Picture->setGeometry(a - 20, cy - 20, 40, 40);
        PlaceCentred(r.Caption, a + 60, cy);
        PlaceCentred(r.Points, a + 70 + captionWidth, cy, ScoreLabelWidth);
        ++shown;
    }
    // A mode with no rows still places the total's labels from a fixed column.
    if (shown == 0)
        a = 240;

    // The total band, one more row.
    const std::optional<std::int32_t> total = Total();
    ui_->Label23->setText(total ? QString::number(*total) : QString());
    PlaceCentred(ui_->Label6, 20, 25);
    PlaceCentred(ui_->Label22, a + 60, 25);
    PlaceCentred(ui_->Label23, a + 70 + captionWidth, 25, ScoreLabelWidth);
    const int label23Right = ui_->Label23->geometry().right() + 1;
    int rowsInPanel = shown;
    if (mode & coordmode::Total) {
        // The band starts half a row above the end of the shown rows: with three rows it starts at
        // lround(2.5 * 50) = 125, plus half of Label6's height, plus 25.
        const int bandTop = static_cast<int>(std::lround((shown - 0.5) * kRowPitch)) + ui_->Label6->height() / 2 + 25;
        ui_->rkVistaPanel5->setGeometry(1, bandTop, label23Right + 18, 50);
        ui_->rkVistaPanel5->show();
        ++rowsInPanel;
    } else {
        ui_->rkVistaPanel5->hide();
    }

    // Header.
    const int width = std::max({ label23Right + 20, 150 + TextWidth(ui_->Label1) + 10, 520 });
    ui_->LMDSimplePanel5->setGeometry(3, 3, width, 100);
    ui_->Image11->setGeometry(10, 10, 80, 80);
    PlaceCentred(ui_->Label1, 150, 50);

    // Results panel with the buttons of a finished check.
    const bool buttons = (mode & Buttons) != 0;
    const int resultsTop = ui_->LMDSimplePanel5->geometry().bottom() + 1 + 5;
    // For example, a finished check without the platform has three rows plus the band: 4 * 50 + 80
    // = 280 px high, starting at 3 + 100 + 5 = 108.
    const int resultsHeight = rowsInPanel * kRowPitch + (buttons ? 80 : 20);
    ui_->LMDSimplePanel1->setGeometry(3, resultsTop, width, resultsHeight);
    for (QWidget* w : { static_cast<QWidget*>(ui_->rkVistaPanel3), static_cast<QWidget*>(ui_->rkVistaPanel4),
             static_cast<QWidget*>(ui_->PatientLabel), static_cast<QWidget*>(ui_->Patientname),
             static_cast<QWidget*>(ui_->Image12) })
        w->setVisible(buttons);
    if (buttons) {
        ui_->rkVistaPanel4->setGeometry(width - 140, resultsHeight - 50, 120, 40);
        ui_->rkVistaPanel3->setGeometry(width - 280, resultsHeight - 50, 120, 40);
        ui_->rkGlassButton3->setGeometry(0, 0, 120, 40);
        ui_->rkGlassButton4->setGeometry(0, 0, 120, 40);
        ui_->PatientLabel->setGeometry(30, resultsHeight - 50, 200, 18);
        ui_->Patientname->setGeometry(30, resultsHeight - 32, std::max(100, width - 320), 18);
        ui_->Image12->setGeometry(10, resultsHeight - 32, 16, 16);
    }
    // In the same example the results panel ends at 387, so the client is 391 high, or 456 once
    // the 60 px bottom panel is added at 393.
    int clientHeight = ui_->LMDSimplePanel1->geometry().bottom() + 1 + 3;
    if (mode & Bottom) {
        ui_->LMDSimplePanel2->setGeometry(3, clientHeight + 2, width, 60);
        ui_->rkVistaPanel2->setGeometry(380, 10, 130, 40);
        ui_->rkVistaPanel1->setGeometry(60, 10, 300, 40);
        ui_->rkGlassButton2->setGeometry(0, 0, 130, 40);
        ui_->rkGlassButton1->setGeometry(0, 0, 300, 40);
        ui_->LMDSimplePanel2->show();
        clientHeight = ui_->LMDSimplePanel2->geometry().bottom() + 1 + 3;
    } else {
        ui_->LMDSimplePanel2->hide();
    }
    // The fixed size follows every change of mode, and the window is centred vertically on the
    // primary screen with its x kept.
    setFixedSize(width + 6, clientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(x(), screen->geometry().height() / 2 - frameGeometry().height() / 2);
}

// --- Save and print ----------------------------------------------------------------------

void TForm12::rkGlassButton3Click()
{
    AcquisitionState& st = *services_.State;
    try {
        // Without a loaded patient the picker is offered; if it leaves none, Save does nothing and
        // stays enabled.
        if (st.CurrentPatient == 0) {
            if (services_.OeffnePatient)
                services_.OeffnePatient();
            if (st.CurrentPatient == 0)
                return;
            if (services_.Patientname)
                ui_->Patientname->setText(services_.Patientname());
        }
        if (!services_.Data) {
            ShowError(Tr("Der Koordinations-Check konnte nicht gespeichert werden: keine Datenbank."));
            return;
        }
        const CoordinationRecord record = MakeCoordinationRecord(st.CoordinationWithPlatform, points_);
        // The row carries no device name. A failed write shows its error and leaves Save enabled,
        // so the check can be saved again.
        const RowWriteResult result = WriteMeasurementRowSafely(
            *services_.Data, CoordinationRow(st.CurrentPatient, record, QDateTime::currentDateTime()), std::nullopt);
        if (!result.Ok) {
            ShowError(result.Error);
            return;
        }
        if (services_.AfterSave)
            services_.AfterSave();
    } catch (const std::exception& e) {
        ShowError(Tr("Der Koordinations-Check konnte nicht gespeichert werden: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Every failing path returns above, so Save is disabled only after a stored row and AfterSave.
    ui_->rkGlassButton3->setEnabled(false);
}

CoordinationPageInput TForm12::PageInput() const
{
    const AcquisitionState& st = *services_.State;
    CoordinationPageInput in;
    // Printed as the window shows them.
    in.Points = { ui_->Label8->text(), ui_->Label11->text(), ui_->Label14->text(), ui_->Label20->text() };
    in.Total = ui_->Label23->text();
    in.WithPlatform = st.CoordinationWithPlatform;
    // The patient comes from the Patienten dataset's current record, and only when a patient is
    // loaded and that dataset is open and has rows.
    if (st.CurrentPatient >= 1 && services_.Data) {
        Dataset& p = services_.Data->Patienten;
        if (p.active() && !p.isEmpty())
            in.Patient = CoordinationPagePatient { p.field(QStringLiteral("VORNAME")).toString(),
                p.field(QStringLiteral("NAME")).toString(), p.field(QStringLiteral("NUMMER")).toString() };
    }
    if (services_.PracticeFields)
        in.Practice = services_.PracticeFields();
    if (services_.Pictures)
        in.BuiltinHeader = services_.Pictures->image(pic::ReportHeader);
    in.Pictograms = services_.Pictograms;
    return in;
}

QString TForm12::rkGlassButton4Click()
{
    // The result of PrintToPdf is returned; the button's connection discards it.
    return PrintToPdf(CoordinationDocument(PageInput()), services_.State->TempDir);
}

// --- Exercises ---------------------------------------------------------------------------

ExerciseReadout ReadSeatExercise(SeatWindow& window, const AcquisitionState& state)
{
    // Recorded means that slot 0 holds data; the score is the window's LMDLabel11 text.
    return { window.ui().LMDLabel11->text(), state.DataStreams[0].size() > 0 };
}

ExerciseReadout ReadPlatformExercise(TForm5& window, const AcquisitionState& state)
{
    // A run keeps its trials in slots 1..20 and the recording one in slot 0.
    const bool recorded = std::any_of(
        state.DataStreams.begin(), state.DataStreams.end(), [](const MemoryStream& s) { return s.size() > 0; });
    // The window's controls keep their designed names.
    const QLabel* score = window.findChild<QLabel*>(QStringLiteral("LMDLabel11"));
    // Without a label of that name the text is empty, which EvaluateExercise reads as not done.
    return { score ? score->text() : QString(), recorded };
}

std::function<ExerciseReadout(CoordinationExercise)> CoordinationRunner(
    AcquisitionState& state, std::function<bool(const QString&)> execute, CoordinationExerciseWindows windows)
{
    // The state is captured by reference and must outlive the returned function; the window
    // pointers are copied and may be null.
    return [&state, execute = std::move(execute), windows](CoordinationExercise exercise) -> ExerciseReadout {
        SeatWindow* seat = nullptr;
        switch (exercise) {
        case CoordinationExercise::Lateral:
            seat = windows.Lateral;
            break;
        case CoordinationExercise::Circles:
            seat = windows.Circles;
            break;
        case CoordinationExercise::SeatXY:
            seat = windows.SeatXY;
            break;
        case CoordinationExercise::PlatformXY:
            break;
        }
        // Each failure (no runner, no window, or an action that returns false) gives an empty
        // readout: not recorded, so 0 points and not done.
        if (!execute)
            return {};
        if (exercise == CoordinationExercise::PlatformXY) {
            if (!windows.Platform || !execute(CoordinationActionName(exercise)))
                return {};
            // The readout is taken only after execute has returned true, from the window as the
            // exercise left it.
            return ReadPlatformExercise(*windows.Platform, state);
        }
        if (!seat || !execute(CoordinationActionName(exercise)))
            return {};
        return ReadSeatExercise(*seat, state);
    };
}

} // namespace t6
