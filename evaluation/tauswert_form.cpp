/*
 * Loads one stored measurement of a chosen patient and shows it for evaluation: a side panel of
 * facts and means, one or two columns of trial thumbnails, a large chart (target or time course,
 * by tab), a print button and a link to the progress view. A load runs LMDLabel17Click → ReadRow →
 * LoadMeasurement, then ApplyThumbnailLayout and ShowFacts set which widgets are visible, and
 * Vorschau1Click selects trial 1. FormResize must come after these, because it places only the
 * rows and columns they left visible. measurement_, selection_, facts_ and means_ are shared by
 * all steps. Painting, clicks and link hovers all arrive through eventFilter, which renders each
 * paint afresh on an ImageCanvas from Context().
 */
#include "evaluation/tauswert_form.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/acquisition/acquisition_tick.h"
#include "core/data/tdm1.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "core/settings/settings.h"
#include "evaluation/evaluation_text.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "reports/print_to_pdf.h"
#include "ui_tauswert_form.h"

namespace t6 {

namespace {
// The registry value under which the window's sensor axis configuration is read when the form is
// shown and written back when it closes.
QString AxisValueName()
{
    return QStringLiteral("StavolinXYAxisConfig");
}

} // namespace

TAuswert_Form::TAuswert_Form(EvaluationServices services, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TAuswert_Form>())
    , svc_(std::move(services))
{
    ui_->setupUi(this);
    InstallFontSubstitutes();
    // Loaded once here; Context and ResultDocument hand the same pictures to every paint and
    // print.
    pictures_ = LoadChartPictures(svc_.Pictures);
    setSizeGripEnabled(true);
    QPalette white = ui_->Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    for (QWidget* p : { static_cast<QWidget*>(ui_->Panel1), static_cast<QWidget*>(ui_->Panel2) })
        p->setPalette(white);
    QPalette silver;
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    for (QFrame* b : { ui_->Bevel1, ui_->Bevel2, ui_->Bevel3, ui_->Bevel4, ui_->Bevel5, ui_->Bevel6 })
        b->setPalette(silver);
    QFont patientFont(QStringLiteral("Tahoma"));
    patientFont.setPixelSize(15);
    patientFont.setBold(true);
    ui_->LMDLabel16->setFont(patientFont);
    ui_->LMDLabel16->setStyleSheet(QStringLiteral("color: rgb(204, 153, 0);"));
    // The two labels act as links: eventFilter colours them red while the mouse is over them and
    // runs their click on button release.
    for (QLabel* link : { ui_->LMDLabel17, static_cast<QLabel*>(ui_->LMDLabel5) }) {
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    if (svc_.Pictures)
        ui_->Image1->setPixmap(svc_.Pictures->pixmap(pic::PatientIcon));
    ui_->TabControl1->setCurrentIndex(0);
    connect(ui_->TabControl1, &QTabWidget::currentChanged, this, [this] { TabControl1Change(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { rkGlassButton2Click(); });
    // PaintBox1 draws nothing itself; the chart is painted into it from eventFilter.
    ui_->PaintBox1->installEventFilter(this);

    // The thumbnail columns: Vorschau1..20 on the left with Panel14 after
    // Vorschau5; Vorschau21, 23, .., 39 on the right with Panel7 after Vorschau23.
    const auto column = [this](QScrollArea* area, QWidget* contents) {
        auto* layout = new QVBoxLayout(contents);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        area->setWidget(contents);
        return layout;
    };
    QVBoxLayout* left = column(ui_->ScrollBox1, ui_->ScrollBox1Contents);
    QVBoxLayout* right = column(ui_->ScrollBox2, ui_->ScrollBox2Contents);
    // A thumbnail is a bare widget whose "Tag" holds the trial it shows, for eventFilter and
    // RenderThumbnail. The right column's Vorschau21, 23, …, 39 get tags 1, 3, …, 19, so they
    // share tags with left-column thumbnails. Height 0 keeps a thumbnail out of sight until
    // ApplyThumbnailLayout gives it a height.
    const auto makeThumb = [this](int index, int tagValue, QVBoxLayout* layout) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("Vorschau%1").arg(index));
        w->setProperty("Tag", tagValue);
        w->setFixedHeight(0);
        w->installEventFilter(this);
        layout->addWidget(w);
        // thumbs_ is indexed by the Vorschau number; index 0 is left unused.
        thumbs_[std::size_t(index)] = w;
    };
    for (int k = 1; k <= 20; ++k) {
        makeThumb(k, k, left);
        if (k == 5) {
            leftSpacer_ = new QWidget;
            leftSpacer_->setObjectName(QStringLiteral("Panel14"));
            leftSpacer_->setFixedHeight(0);
            left->addWidget(leftSpacer_);
        }
    }
    for (int i = 21; i <= 39; i += 2) {
        makeThumb(i, i - 20, right);
        if (i == 23) {
            rightSpacer_ = new QWidget;
            rightSpacer_->setObjectName(QStringLiteral("Panel7"));
            rightSpacer_->setFixedHeight(0);
            right->addWidget(rightSpacer_);
        }
    }
    // The stretch keeps the thumbnails packed at the top of each column.
    left->addStretch();
    right->addStretch();
    selection_.Reset();
    measurement_.Points.fill(-1);
    // The form starts in the empty state, with only the load link showing.
    ResetEmpty();
}

TAuswert_Form::~TAuswert_Form() = default;

QWidget* TAuswert_Form::Thumbnail(int index) const
{
    // Any index outside 1..size-1, including 0, gives nullptr.
    return index >= 1 && index < int(thumbs_.size()) ? thumbs_[std::size_t(index)] : nullptr;
}

PipelineConfig TAuswert_Form::BaseConfig() const
{
    // Built anew on every call from the shared acquisition state, so a change there takes effect
    // at the next paint or print.
    return LivePipelineConfig(*svc_.State);
}

ChartContext TAuswert_Form::Context() const
{
    ChartContext ctx;
    ctx.Measurement = &measurement_;
    // A new context is made for each paint, so the replay always uses the current measurement,
    // base configuration and ReplayFirstRecord flag.
    ctx.Settings = ChartReplaySettings(measurement_, BaseConfig(), svc_.State->ReplayFirstRecord);
    ctx.Bezier = svc_.State->ProgramSettings.Bezier;
    ctx.Pictures = pictures_;
    return ctx;
}

// --- Show, close, layout ---------------------------------------------------

void TAuswert_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAuswert_Form::done(int result)
{
    // Every way out (close box, Esc, a modal result) passes here once.
    if (isVisible())
        FormClose();
    QDialog::done(result);
}

void TAuswert_Form::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TAuswert_Form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts come back in the new language; what the load
        // wrote is written again.
        const QString patient = ui_->LMDLabel16->text();
        ui_->retranslateUi(this);
        ui_->LMDLabel16->setText(patient);
        if (measurement_.Loaded()) {
            ShowFacts();
            ShowMeans();
            ui_->LMDLabel17->setText(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "andere Messung laden ...")));
            ui_->LMDLabel5->setText(ProgressLinkText(patient));
        }
        // The new texts have other widths, so the panel is laid out again.
        FormResize();
    }
    QDialog::changeEvent(event);
}

// Returns the form to its state before any load. patientShown_ is false, so FormResize lays out
// only the load link and hides Panel2.
void TAuswert_Form::ResetEmpty()
{
    measurement_ = LoadedMeasurement();
    measurement_.Points.fill(-1);
    selection_.Reset();
    selection_.Selected.fill(false);
    ui_->ScrollBox1->hide();
    ui_->ScrollBox2->hide();
    ui_->Panel3->hide();
    // Every label of Panel1 except the load link is hidden, including the patient name; ShowFacts
    // and the load show them again.
    for (QLabel* l : ui_->Panel1->findChildren<QLabel*>())
        if (l != ui_->LMDLabel17)
            l->hide();
    for (QFrame* b : { ui_->Bevel1, ui_->Bevel2, ui_->Bevel3, ui_->Bevel4, ui_->Bevel5, ui_->Bevel6 })
        b->hide();
    ui_->LMDLabel10->clear();
    ui_->LMDLabel14->clear();
    ui_->LMDLabel1->clear();
    ui_->rkGlassButton2->hide();
    ui_->Panel2->hide();
    ui_->LMDLabel17->setText(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Messung laden ...")));
    patientShown_ = false;
}

void TAuswert_Form::FormShow()
{
    if (svc_.Registry)
        sensorConfig_ = ReadAxisConfig(*svc_.Registry, AxisValueName(), WindowDefaultAxisConfig());
    // A nonzero tag_ keeps what the form already holds for this one show. Clearing it afterwards
    // means the next show starts empty again.
    if (tag_ == 0)
        ResetEmpty();
    tag_ = 0;
    FormResize();
}

void TAuswert_Form::FormClose()
{
    if (svc_.Registry)
        WriteAxisConfig(*svc_.Registry, AxisValueName(), sensorConfig_);
    // The shared measurement type is cleared before the AfterClose callback runs.
    svc_.State->MeasurementType = 0;
    if (svc_.AfterClose)
        svc_.AfterClose();
}

void TAuswert_Form::FormResize()
{
    const int cw = width();
    QFrame* panel = ui_->Panel1;
    // Panel1 is 252 pixels wide and stands 260 from the dialog's right edge.
    const int px = cw - 260;
    // place returns the widget's bottom edge. For example, LMDLabel17 at y 35 with height 16 gives
    // 51, so bottom is 61 in the empty state.
    const auto place = [](QWidget* w, int x, int y) {
        w->adjustSize();
        w->move(x, y);
        return y + w->height();
    };
    int bottom;
    if (!patientShown_) {
        bottom = place(ui_->LMDLabel17, 20, 35) + 10;
        ui_->Panel2->hide();
    } else {
        ui_->Image1->setGeometry(5, 30, 32, 32);
        // The patient's name and the progress link keep to the panel's
        // width; a longer name ends in "…" (the whole name as tool tip).
        ui_->LMDLabel16->fitWithin(252 - 40 - 10);
        ui_->LMDLabel16->move(40, 30);
        place(ui_->LMDLabel1, 20, 60);
        place(ui_->LMDLabel2, 20, 82);
        int y = place(ui_->LMDLabel17, 20, 104);
        // A 1-pixel rule 10 below the current y; y moves on by 11.
        const auto rule = [&](QFrame* b) {
            b->setGeometry(20, y + 10, 212, 1);
            b->setVisible(true);
            y += 11;
        };
        // A row whose caption ShowFacts hid is skipped entirely, gap included. Values are
        // right-aligned to x 230.
        const auto row = [&](QLabel* caption, QLabel* value, int gap) {
            if (!caption->isVisible())
                return;
            y += gap;
            place(caption, 20, y);
            if (value) {
                value->adjustSize();
                value->move(230 - value->width(), y);
            }
            // A value of two lines (a recorded length under the set one)
            // pushes the next row down.
            y += value && value->text().contains(QLatin1Char('\n')) ? std::max(caption->height(), value->height())
                                                                    : caption->height();
        };
        if (measurement_.Loaded()) {
            rule(ui_->Bevel1);
            // LMDLabel3 is visible only when ShowFacts found a device row; without it the whole
            // device block and its rule are left out.
            if (ui_->LMDLabel3->isVisible()) {
                row(ui_->LMDLabel3, nullptr, 10);
                row(ui_->LMDLabel4, nullptr, 10);
                row(ui_->LMDLabel6, nullptr, 5);
                rule(ui_->Bevel2);
            } else {
                ui_->Bevel2->hide();
            }
            row(ui_->LMDLabel7, nullptr, 10);
            row(ui_->LMDLabel8, nullptr, 10);
            row(ui_->LMDLabel9, ui_->LMDLabel10, 5);
            row(ui_->LMDLabel11, ui_->LMDLabel12, 5);
            rule(ui_->Bevel3);
            row(ui_->LMDLabel13, ui_->LMDLabel14, 10);
            rule(ui_->Bevel4);
            row(ui_->LMDLabel15, ui_->LMDLabel18, 10);
            if (ui_->LMDLabel19->isVisible()) {
                rule(ui_->Bevel5);
                row(ui_->LMDLabel19, ui_->LMDLabel20, 10);
                row(ui_->LMDLabel21, ui_->LMDLabel22, 5);
            } else {
                ui_->Bevel5->hide();
            }
            row(ui_->LMDLabel23, ui_->LMDLabel24, 10);
            rule(ui_->Bevel6);
            row(ui_->LMDLabel25, nullptr, 10);
        }
        // The print button sits 30 below the last row. Adding 60 leaves another 30 under its
        // 30-pixel height.
        if (ui_->rkGlassButton2->isVisible()) {
            ui_->rkGlassButton2->setGeometry(20, y + 30, 120, 30);
            y += 60;
        }
        bottom = y + 20;
    }
    panel->setGeometry(px, 10, 252, bottom);
    // Panel2 appears only with a patient shown, a measurement loaded and a progress callback set.
    // It stands 10 pixels below Panel1 and is 30 + link height + 20 tall.
    const bool progress = patientShown_ && measurement_.Loaded() && bool(svc_.OpenProgress);
    ui_->Panel2->setVisible(progress);
    if (progress) {
        ui_->LMDLabel26->adjustSize();
        ui_->LMDLabel26->move(20, 5);
        ui_->LMDLabel5->fitWithin(252 - 20 - 20);
        ui_->LMDLabel5->move(20, 30);
        ui_->Panel2->setGeometry(px, 10 + bottom + 10, 252, 30 + ui_->LMDLabel5->height() + 20);
    }

    // The tab control fills the rest; its page holds the trial line, the
    // thumbnail columns and the large chart.
    ui_->TabControl1->setGeometry(5, 5, std::max(px - 10, 100), height() - 10);
    // The page below the tab bar, inside the tab control's frame.
    const QRect tabs = ui_->TabControl1->geometry();
    const int barHeight = ui_->TabControl1->tabBar()->sizeHint().height();
    // The page is inset 2 pixels inside the tab control's frame.
    const QRect page
        = QRect(QPoint(tabs.left() + 2, tabs.top() + barHeight + 2), QPoint(tabs.right() - 2, tabs.bottom() - 2));
    int top = page.top();
    // isVisibleTo(this) gives the visibility set by the load even before the dialog is shown, for
    // example on a language change.
    if (ui_->Panel3->isVisibleTo(this)) {
        ui_->Panel3->setGeometry(page.left(), top, page.width(), 35);
        ui_->Panel3->raise();
        top += 35;
    }
    int left = page.left();
    int right = page.right() + 1;
    const int columnHeight = page.bottom() - top;
    // A column is 104 pixels wide; one whose thumbnails do not fit its height
    // grows by its scroll bar, so that the bar never covers the thumbnails'
    // right edge (the score and the side letter).
    const auto columnWidth = [columnHeight](QScrollArea* area) {
        QWidget* c = area->widget();
        const int frame = 2 * area->frameWidth();
        c->setFixedWidth(104 - frame);
        c->adjustSize();
        const bool scrolls = c->height() > columnHeight - frame;
        return 104 + (scrolls ? area->verticalScrollBar()->sizeHint().width() : 0);
    };
    if (ui_->ScrollBox1->isVisibleTo(this)) {
        const int w = columnWidth(ui_->ScrollBox1);
        ui_->ScrollBox1->setGeometry(left, top, w, columnHeight);
        ui_->ScrollBox1->raise();
        left += w;
    }
    // The right column (the cybernetics test's right-leg trials) stands on
    // the other side of the chart.
    if (ui_->ScrollBox2->isVisibleTo(this)) {
        const int w = columnWidth(ui_->ScrollBox2);
        right -= w;
        ui_->ScrollBox2->setGeometry(right, top, w, columnHeight);
        ui_->ScrollBox2->raise();
    }
    // right is exclusive, hence right - 1.
    const QRect chartPanel(QPoint(left, top), QPoint(right - 1, page.bottom()));
    QRect chart;
    if (ui_->TabControl1->currentIndex() == 0) {
        // The target chart is a square with a 10-pixel margin, centred in the panel and at least
        // 10 wide. For a panel of 600 x 400 the side is 380, placed at left + 110, top + 10.
        const int side = std::max(std::min(chartPanel.width(), chartPanel.height()) - 20, 10);
        chart = QRect(chartPanel.left() + (chartPanel.width() - 20 - side) / 2 + 10,
            chartPanel.top() + (chartPanel.height() - 20 - side) / 2 + 10, side, side);
    } else {
        // The time chart fills the panel less a 10-pixel margin.
        chart = chartPanel.adjusted(10, 10, -10, -10);
    }
    ui_->PaintBox1->setGeometry(chart);
    ui_->PaintBox1->raise();
    // The trial texts follow the chart's left edge.
    if (ui_->Panel3->isVisibleTo(this)) {
        // The trial labels are children of Panel3, so x is the chart's left edge in Panel3's
        // coordinates. LMDLabel27 ends 5 before it (never left of 5), and LMDLabel29 follows
        // LMDLabel28 after a 5-pixel gap.
        const int x = chart.left() - ui_->Panel3->x();
        ui_->LMDLabel27->adjustSize();
        ui_->LMDLabel27->move(std::max(x - ui_->LMDLabel27->width() - 5, 5), 10);
        ui_->LMDLabel28->adjustSize();
        ui_->LMDLabel28->move(x, 10);
        ui_->LMDLabel29->adjustSize();
        ui_->LMDLabel29->move(x + ui_->LMDLabel28->width() + 5, 10);
    }
}

// --- Load --------------------------------------------------------------------

bool TAuswert_Form::ReadRow(EvaluationRow& row, std::optional<EvaluationDevice>& device)
{
    AcquisitionState& st = *svc_.State;
    TDM1& dm = *svc_.Data;
    Dataset& m = dm.Messungen;
    // The query goes through the shared Messungen dataset and replaces its SQL. Only the first
    // matching row is read; no row gives false.
    m.setSql(QStringLiteral("Select * from Messungen where Patient = :PATIENT and Counter = :COUNTER"));
    m.setParam(QStringLiteral("PATIENT"), int(st.PickedPatient));
    m.setParam(QStringLiteral("COUNTER"), int(st.SelectedMeasurement));
    m.open();
    if (m.isEmpty())
        return false;
    m.first();
    ReadCurrentMeasurementRow(dm, row, device);
    return true;
}

void TAuswert_Form::LMDLabel17Click()
{
    AcquisitionState& st = *svc_.State;
    try {
        // With tag_ set, the current patient is taken and SelectedMeasurement stays as the caller
        // set it. Otherwise the patient picker runs, and a PickedPatient still 0 afterwards ends
        // the click with nothing changed.
        if (tag_ != 0) {
            st.PickedPatient = st.CurrentPatient;
        } else {
            st.PickedPatient = 0;
            if (svc_.OeffnePatient)
                svc_.OeffnePatient();
            if (st.PickedPatient == 0)
                return;
        }
        ui_->LMDLabel16->setText(CurrentPatientName(*svc_.Data));
        if (tag_ == 0) {
            // Zeroed before the picker, so a cancelled pick leaves 0 and nothing is loaded.
            st.SelectedMeasurement = 0;
            if (svc_.PickMeasurement)
                svc_.PickMeasurement();
        }
        patientShown_ = true;
        ui_->LMDLabel16->show();
        ui_->Image1->show();
        if (st.SelectedMeasurement > 0) {
            EvaluationRow row;
            std::optional<EvaluationDevice> device;
            if (ReadRow(row, device)) {
                measurement_ = LoadMeasurement(row, device, BaseConfig(), st.ReplayFirstRecord);
                // The row's date is kept in the shared state as a Delphi date-time.
                st.LoadedDate = ToDelphiDateTime(row.Datum);
                selection_.Reset();
                selection_.ShiftSelection = false;
                ApplyThumbnailLayout();
                ShowFacts();
                // A damaged measurement is still loaded and shown; the message adds its damage
                // text.
                if (measurement_.Damaged)
                    ShowError(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form",
                                  "Die gespeicherte Messung ist beschädigt und kann nicht ausgewertet werden."))
                        + QLatin1Char('\n') + measurement_.DamageText);
            }
        }
    } catch (const fb::DatabaseError& e) {
        // A database error ends the click before layout and repaint, leaving what was already
        // written.
        ShowError(e.text());
        return;
    }
    if (measurement_.Loaded() && measurement_.Row.Patient != st.PickedPatient) {
        // Another patient was chosen and no measurement of theirs loaded:
        // the earlier patient's measurement must not stand under this
        // patient's name, nor be printed with it.
        const QString patientLine = ui_->LMDLabel16->text();
        ResetEmpty();
        // ResetEmpty hid the patient line and cleared patientShown_, so both are restored.
        ui_->LMDLabel16->setText(patientLine);
        ui_->LMDLabel16->show();
        ui_->Image1->show();
        patientShown_ = true;
    }
    if (measurement_.Loaded()) {
        ui_->LMDLabel5->setText(ProgressLinkText(ui_->LMDLabel16->text()));
        // A damaged row has nothing to print.
        ui_->rkGlassButton2->setVisible(!measurement_.Damaged);
        ui_->LMDLabel17->setText(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "andere Messung laden ...")));
        ui_->ScrollBox1->verticalScrollBar()->setValue(0);
        ui_->ScrollBox2->verticalScrollBar()->setValue(0);
        // Selecting trial 1 without shift also fills the means, repaints and lays out.
        Vorschau1Click(1, false);
    }
    FormResize();
    RepaintAll();
}

void TAuswert_Form::ApplyThumbnailLayout()
{
    // LayoutThumbnails decides the columns, the trial line and each thumbnail's height from the
    // statistics type and trial count. A height of 0 means eventFilter paints nothing and
    // RenderThumbnail passes it over.
    const ThumbnailLayout l = LayoutThumbnails(measurement_.StatisticsType, measurement_.TrialCount());
    ui_->ScrollBox1->setVisible(l.LeftColumn);
    ui_->ScrollBox2->setVisible(l.RightColumn);
    ui_->Panel3->setVisible(l.TrialLine);
    // Slots without a widget are skipped.
    for (int i = 1; i < 40; ++i)
        if (thumbs_[std::size_t(i)])
            thumbs_[std::size_t(i)]->setFixedHeight(l.Heights[std::size_t(i)]);
    leftSpacer_->setFixedHeight(l.LeftSpacer);
    rightSpacer_->setFixedHeight(l.RightSpacer);
}

void TAuswert_Form::ShowFacts()
{
    const LoadedMeasurement& m = measurement_;
    // Kept in facts_. The visibilities set below decide which rows FormResize's row lambda places,
    // so ShowFacts has to run before FormResize.
    facts_ = MakeFacts(m, svc_.State->Labels);
    const EvaluationFacts& f = facts_;
    ui_->LMDLabel1->setText(f.Date);
    ui_->LMDLabel2->setText(f.Pain);
    ui_->LMDLabel1->show();
    ui_->LMDLabel2->show();
    ui_->LMDLabel3->setText(f.Device);
    ui_->LMDLabel3->setVisible(f.DeviceRow);
    // The latch caption and value show only together with the device row.
    ui_->LMDLabel4->setVisible(f.DeviceRow && f.LatchRow);
    ui_->LMDLabel6->setText(f.Latch);
    ui_->LMDLabel6->setVisible(f.DeviceRow && f.LatchRow);
    ui_->LMDLabel7->show();
    ui_->LMDLabel8->setText(f.Procedure);
    ui_->LMDLabel8->show();
    ui_->LMDLabel9->setVisible(f.DurationRow);
    ui_->LMDLabel10->setVisible(f.DurationRow);
    // A trial that ended early shows its recorded length under the set one.
    ui_->LMDLabel10->setText(
        f.Recorded.isEmpty() ? f.Duration : f.Duration + QLatin1Char('\n') + f.Recorded.trimmed());
    ui_->LMDLabel10->setAlignment(Qt::AlignRight | Qt::AlignTop);
    ui_->LMDLabel11->setVisible(f.PauseRow);
    ui_->LMDLabel12->setVisible(f.PauseRow);
    ui_->LMDLabel12->setText(f.Pause);
    ui_->LMDLabel13->show();
    ui_->LMDLabel14->show();
    ui_->LMDLabel14->setText(f.Zoom);
    ui_->LMDLabel15->setVisible(f.SelectedRow);
    ui_->LMDLabel18->setVisible(f.SelectedRow);
    for (QLabel* l : { ui_->LMDLabel19, ui_->LMDLabel20, ui_->LMDLabel21, ui_->LMDLabel22 })
        l->setVisible(f.SideRows);
    ui_->LMDLabel23->setText(f.OverallCaption);
    ui_->LMDLabel23->show();
    ui_->LMDLabel24->show();
    ui_->LMDLabel25->setText(f.Errors);
    ui_->LMDLabel25->setVisible(f.ErrorsRow);
}

// --- Selection -----------------------------------------------------------------

void TAuswert_Form::Vorschau1Click(int trial, bool shift)
{
    // The trial count bounds the selection. ShowMeans refreshes the trial-line texts, whose new
    // widths FormResize then places.
    selection_.Click(trial, shift, measurement_.TrialCount());
    ShowMeans();
    RepaintAll();
    FormResize();
}

void TAuswert_Form::ShowMeans()
{
    // means_ is computed from the current selection; the selected, overall and per-side
    // percentages and the trial line follow from it.
    means_ = ComputeMeans(measurement_, selection_);
    ui_->LMDLabel18->setText(PercentText(means_.Selected));
    ui_->LMDLabel24->setText(PercentText(means_.Overall));
    ui_->LMDLabel20->setText(PercentText(means_.Right));
    ui_->LMDLabel22->setText(PercentText(means_.Left));
    const TrialLine line = MakeTrialLine(measurement_, selection_);
    ui_->LMDLabel28->setText(line.Trial);
    ui_->LMDLabel29->setText(line.Score);
}

void TAuswert_Form::TabControl1Change()
{
    FormResize();
    RepaintAll();
}

void TAuswert_Form::RepaintAll()
{
    // update only queues paints; eventFilter renders them later.
    for (QWidget* w : thumbs_)
        if (w)
            w->update();
    ui_->PaintBox1->update();
}

// --- Painting ------------------------------------------------------------------

QImage TAuswert_Form::RenderThumbnail(int k)
{
    QWidget* w = nullptr;
    // The loop does not stop at a match, so the last thumbnail with tag k and a positive height
    // wins. Without one, a 100 x kThumbnailHeight image is drawn.
    for (QWidget* t : thumbs_)
        if (t && t->property("Tag").toInt() == k && t->height() > 0)
            w = t;
    const QSize size = w ? w->size() : QSize(100, kThumbnailHeight);
    ImageCanvas canvas(std::max(size.width(), 1), std::max(size.height(), 1));
    // Tab 1 draws the thumbnail in the time-course view.
    PaintThumbnail(canvas, Context(), k, ui_->TabControl1->currentIndex() == 1, selection_);
    return canvas.Image();
}

QImage TAuswert_Form::RenderChart()
{
    const QSize size = ui_->PaintBox1->size();
    // The size is clamped to 2 x 2, so a collapsed PaintBox1 still gives a canvas.
    ImageCanvas canvas(std::max(size.width(), 2), std::max(size.height(), 2));
    const ChartContext ctx = Context();
    if (ui_->TabControl1->currentIndex() == 0)
        PaintTargetChart(canvas, ctx, selection_);
    else
        PaintTimeChart(canvas, ctx, selection_);
    return canvas.Image();
}

bool TAuswert_Form::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (watched == ui_->LMDLabel17 || watched == ui_->LMDLabel5) {
        auto* link = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            link->setStyleSheet(
                QStringLiteral("color: %1; text-decoration: underline;")
                    .arg(event->type() == QEvent::Enter ? QStringLiteral("red") : QStringLiteral("blue")));
        if (event->type() == QEvent::MouseButtonRelease) {
            if (watched == ui_->LMDLabel17)
                LMDLabel17Click();
            else
                LMDLabel5Click();
            // The release is consumed, so the label does nothing further with it.
            return true;
        }
        return false;
    }
    // The chart is rendered afresh for each paint; returning true keeps the widget from painting
    // over it.
    if (w == ui_->PaintBox1 && event->type() == QEvent::Paint) {
        QPainter p(w);
        p.drawImage(0, 0, RenderChart());
        return true;
    }
    if (w && w->objectName().startsWith(QLatin1String("Vorschau"))) {
        const int k = w->property("Tag").toInt();
        if (event->type() == QEvent::Paint) {
            // A zero-height thumbnail paints nothing, but the paint is still consumed.
            if (w->height() > 0) {
                ImageCanvas canvas(w->width(), w->height());
                PaintThumbnail(canvas, Context(), k, ui_->TabControl1->currentIndex() == 1, selection_);
                QPainter p(w);
                p.drawImage(0, 0, canvas.Image());
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            // A press selects the thumbnail's trial; shift is passed on to the selection.
            Vorschau1Click(k, me->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Print and progress ------------------------------------------------------

ReportDocument TAuswert_Form::ResultDocument(const QString& pageLabel, CanvasFactory& canvases, ResultScores* scores)
{
    AcquisitionState& st = *svc_.State;
    ResultPageInput in;
    in.Measurement = &measurement_;
    in.PageLabel = pageLabel;
    in.Settings = EvaluationReplaySettings(measurement_, BaseConfig(), st.ReplayFirstRecord);
    in.Bezier = st.ProgramSettings.Bezier;
    in.Pictures = pictures_;
    in.Labels = &st.Labels;
    // The patient is the measurement row's own, never the one a picker
    // left current: a page must not put one patient's name over another
    // patient's results.
    try {
        if (measurement_.Loaded()) {
            // The patient is looked up by the measurement row's own patient counter. A database
            // error or no row gives a page without a patient line.
            Dataset& p = svc_.Data->Patienten_Suche;
            p.setSql(QStringLiteral("Select * from Patienten where Counter = :COUNTER"));
            p.setParam(QStringLiteral("COUNTER"), int(measurement_.Row.Patient));
            p.open();
            if (!p.isEmpty()) {
                p.first();
                SetResultPatient(in, ReadPatientSheet(p));
            }
        }
    } catch (const fb::DatabaseError&) {
        // No patient line.
    }
    // Without a picture list there is no built-in header image, and the header rests on the
    // customer data and logo setting alone.
    const QImage builtin = svc_.Pictures ? svc_.Pictures->image(pic::ReportHeader) : QImage();
    const HeaderContent header = resultPage_.Header(st.CustomerHeaderData, st.ProgramSettings.Kundenlogo, builtin);
    return resultPage_.Document(header, in, canvases, scores);
}

QString TAuswert_Form::PrintResultPage()
{
    ImageCanvasFactory canvases;
    // Prints with an empty page label and returns the string PrintToPdf gives back.
    return PrintToPdf(ResultDocument(QString(), canvases), svc_.State->TempDir);
}

QString TAuswert_Form::PrintStoredResult(std::int32_t patient, std::int32_t counter)
{
    AcquisitionState& st = *svc_.State;
    try {
        // This replaces the shared picked patient and measurement and the form's measurement and
        // selection. Layout and paint are not redone, and the replay starts with 0 rather than
        // ReplayFirstRecord.
        st.PickedPatient = patient;
        st.SelectedMeasurement = counter;
        EvaluationRow row;
        std::optional<EvaluationDevice> device;
        // An empty string means nothing was printed, whether the row was missing or a database
        // error occurred.
        if (!ReadRow(row, device))
            return QString();
        measurement_ = LoadMeasurement(row, device, BaseConfig(), 0);
        st.LoadedDate = ToDelphiDateTime(row.Datum);
        selection_.Reset();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return QString();
    }
    return PrintResultPage();
}

void TAuswert_Form::rkGlassButton2Click()
{
    // Cleared first, so a refused print leaves lastPrint_ empty.
    lastPrint_.clear();
    if (!measurement_.Loaded() || measurement_.Damaged)
        return;
    lastPrint_ = PrintResultPage();
}

void TAuswert_Form::LMDLabel5Click()
{
    if (!svc_.OpenProgress || !measurement_.Loaded())
        return;
    QString name = measurement_.Device ? measurement_.Device->Name : QString();
    // Without a device name, statistics types 100 to 103 pass a fixed device name.
    if (name.isEmpty() && measurement_.StatisticsType >= 100 && measurement_.StatisticsType <= 103)
        name = QStringLiteral("Stavolin 515");
    // The patient line shown on the form is passed as it stands.
    svc_.OpenProgress(measurement_.StatisticsType, name, ui_->LMDLabel16->text());
}

} // namespace t6
