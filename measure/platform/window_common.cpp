/*
 * Shared helpers for the platform measurement windows: they colour inputs as valid or invalid,
 * place and label the plot, build replays of stored trial slots, fill the platform model and latch
 * combos from the Geraete table, filter seconds edits and link labels, and pick a patient, load a
 * comparison or save a row to Messungen. The functions keep no state of their own. They work only
 * on the AcquisitionState and callbacks in MeasurementServices. Anything that needs a patient
 * first opens the picker when CurrentPatient is 0. SaveEntriesRow and window saves all end in
 * SaveMeasurementRow.
 */
#include "measure/platform/window_common.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <exception>

#include "core/acquisition/acquisition_tick.h"
#include <QCoreApplication>
#include <QDateTime>

#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/recorded_length.h"
#include "core/records/trial_replay.h"
#include "measure/platform/multi_plot.h"
#include "platform/common/numbers.h"
#include "platform/common/messages.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"

namespace t6 {

void MarkChoiceValid(QWidget* w, bool valid)
{
    // Replaces the widget's whole style sheet: white for valid, light red for invalid.
    w->setStyleSheet(valid ? QStringLiteral("background: #ffffff;") : QStringLiteral("background: #ff8080;"));
}

void ClearPainButtons(const std::array<QRadioButton*, 11>& buttons)
{
    for (QRadioButton* b : buttons) {
        // An auto-exclusive radio button cannot be unchecked directly, so exclusivity is dropped
        // for the setChecked(false) and then restored.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void PlacePlotBox(QWidget* panel, QWidget* plot, PlotView view)
{
    const int pw = panel->width();
    const int ph = panel->height();
    if (view == PlotView::Target) {
        // The target view is a centred square: the shorter panel side minus a 20 px margin, at
        // least 2. For example, a 300x200 panel gives side 180 at (60,10). Strip views fill the
        // panel inside a 10 px margin.
        const int side = std::max(std::min(pw, ph) - 20, 2);
        plot->setGeometry((pw - side) / 2, (ph - side) / 2, side, side);
    } else {
        plot->setGeometry(10, 10, std::max(pw - 20, 2), std::max(ph - 20, 2));
    }
}

void ShowStanceSide(PlotFrame& f, bool right, bool preview, const PictureList* pictures, const PlotCanvas& canvas)
{
    const bool target = f.View == PlotView::Target;
    f.XLabel = right ? QStringLiteral("Xre") : QStringLiteral("Xli");
    f.YLabel = right ? QStringLiteral("Yre") : QStringLiteral("Yli");
    f.LabelPointSize = target ? 10 : 9;
    // Only the main target plot gets the foot picture; previews and strips keep just the side
    // words and font size.
    if (target && !preview) {
        const int w = canvas.W();
        const int h = canvas.H();
        if (pictures)
            f.Overlay = pictures->image(right ? pic::FootRightSide : pic::FootLeftSide);
        // The overlay is a 100x100 box 20 px from the bottom and from the right or left edge. On a
        // 400x400 canvas the right foot lands at (280,280). The rect is set even when no picture
        // list is given.
        f.OverlayRect = right ? QRect(w - 120, h - 120, 100, 100) : QRect(20, h - 120, 100, 100);
    }
}

PlotReplay SlotReplay(const AcquisitionState& st, int slot, bool countQuadrants)
{
    // An out-of-range slot is clamped to the first or last stream slot instead of failing.
    const auto s = static_cast<std::size_t>(std::clamp(slot, 0, kStreamSlots - 1));
    PlotReplay r;
    r.Blocks = QByteArrayView(st.DataStreams[s].data());
    const PipelineConfig base = LivePipelineConfig(st);
    // A decodable trial header supplies that trial's replay settings, relative to the live config.
    // Without one, the live config and the first acquisition channel mask are used.
    if (const auto header = DecodeTrialHeader(st.HeaderStreams[s].data())) {
        r.Settings = TrialReplaySettingsFor(*header, base);
    } else {
        r.Settings.Pipeline = base;
        r.Settings.ChannelMask = st.AcquireChannelMask[0];
    }
    r.Settings.CountQuadrants = countQuadrants;
    return r;
}

PipelineState ReplayRecordedTrial(const AcquisitionState& st)
{
    // Replays stream slot 0, the recorded trial, with the header's config and sensor mask when a
    // header decodes.
    PipelineConfig cfg = LivePipelineConfig(st);
    ReplayOptions options;
    options.ChannelMask = st.AcquireChannelMask[0];
    if (const auto header = DecodeTrialHeader(st.HeaderStreams[0].data())) {
        cfg = TrialPipelineConfig(*header, cfg);
        options.ChannelMask = header->SensorMask;
    }
    return ReplayBlocks(cfg, st.DataStreams[0].data(), options);
}

bool ShowEndedTrialTime(QLabel* label, const AcquisitionState& st)
{
    // Returns whether the label was changed; a trial that ran its full time leaves the label
    // alone.
    if (!LiveTrialEndedEarly(st))
        return false;
    label->setText(RecordedSecondsText(LiveRecordedSeconds(st)));
    return true;
}

bool ShowEndedTrialTime(QLabel* label, const AcquisitionState& st, int slot)
{
    const auto s = static_cast<std::size_t>(std::clamp(slot, 0, kStreamSlots - 1));
    StoredTrial trial;
    trial.Blocks = st.DataStreams[s].data();
    trial.Header = DecodeTrialHeader(st.HeaderStreams[s].data());
    // This slot variant needs a decodable header and judges "ended early" against the header's own
    // duration.
    if (!trial.Header || !EndedEarly(trial, trial.Header->DurationSec))
        return false;
    label->setText(RecordedSecondsText(RecordedSeconds(trial)));
    return true;
}

QStringList PlatformModelNames(TDM1& data, const QString& column)
{
    QStringList names;
    try {
        Dataset& g = data.Geraete;
        // The column is one of the program's own names, never user input.
        g.setSql(QStringLiteral("Select * from Geraete where Typ = 0 and %1 = 1").arg(column));
        g.open();
        // A query error is reported and the names read so far are returned.
        for (g.first(); !g.eof(); g.next())
            names << g.field(QStringLiteral("NAME")).toString();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return names;
}

std::optional<PlatformModel> FindPlatformModel(TDM1& data, const QString& name)
{
    try {
        Dataset& g = data.Geraete;
        g.setSql(QStringLiteral("Select * from Geraete where Name = :NAME"));
        g.setParam(QStringLiteral("NAME"), name);
        g.open();
        g.first();
        // A model has latches only when its RIEGEL field is exactly 1. A missing row or a query
        // error gives nullopt.
        if (!g.eof())
            return PlatformModel { g.field(QStringLiteral("RIEGEL")).toInt() == 1 };
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

bool LoadPlatformModels(QComboBox* models, TDM1* data, const QString& column, const QString& stored)
{
    models->clear();
    // Without a database the combo stays empty.
    if (data)
        models->addItems(PlatformModelNames(*data, column));
    if (stored.isEmpty()) {
        models->setCurrentIndex(-1);
        MarkChoiceValid(models, false);
        return false;
    }
    // The result only says whether a stored name existed. findText yields -1 when the name is not
    // in the list.
    models->setCurrentIndex(models->findText(stored, Qt::MatchExactly));
    MarkChoiceValid(models, true);
    return true;
}

void PlatformLatchChanged(QComboBox* models, QComboBox* latch, QWidget* measureBox, bool hasLatches,
                          std::int32_t& riegel)
{
    // riegel receives -1 while no latch is chosen.
    riegel = latch->currentIndex();
    const bool needLatch = hasLatches && latch->currentIndex() < 0;
    // The measuring controls appear only once a model is chosen and, for a model with latches, a
    // latch as well.
    measureBox->setVisible(!needLatch && models->currentIndex() >= 0);
    MarkChoiceValid(latch, !needLatch);
}

bool MeasurementCloseQuery(const MeasurementServices& services, QAbstractButton* save, bool ask,
    const std::function<void()>& saveRun, const QString& busy, const QString& question)
{
    AcquisitionState& st = *services.State;
    // Closing is refused while acquisition timer 1 runs.
    if (services.Timer1 && services.Timer1->isActive()) {
        ShowError(busy);
        return false;
    }
    if (save->isEnabled() && ask) {
        if (AskYesNo(question)) {
            saveRun();
            // Saving counts as successful only if saveRun disabled the save button. If it is still
            // enabled, the window stays open with its data.
            if (save->isEnabled())
                return false;
            st.DataStreams[0].clear();
            return true;
        }
        // Answering no discards the unsaved recording in slot 0 and disables saving, so the
        // question is not asked again.
        st.DataStreams[0].clear();
        save->setEnabled(false);
    }
    return true;
}

AxisConfig DefaultWindowAxes()
{
    AxisConfig c {};
    // Every axis entry maps X, Y and Z to sources 0, 1 and 2.
    for (AxisEntry& e : c) {
        e = AxisEntry {};
        e.XSource = 0;
        e.YSource = 1;
        e.ZSource = 2;
    }
    return c;
}

void PickPatient(const MeasurementServices& services, QLabel* patientName)
{
    try {
        // Picker exceptions are shown as errors; the name label is refreshed either way.
        if (services.OeffnePatient)
            services.OeffnePatient();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    if (services.Patientname)
        patientName->setText(services.Patientname());
}

void SecondsEditChanged(QLineEdit* edit, std::initializer_list<QWidget*> startButtons)
{
    // This only disables the start buttons on bad input; re-enabling them is left to the caller.
    const bool ok = ParseWholeSeconds(edit->text());
    MarkChoiceValid(edit, ok);
    if (!ok)
        for (QWidget* b : startButtons)
            b->setEnabled(false);
}

bool SecondsEditLeft(QLineEdit* edit, std::int32_t& target)
{
    int v = 0;
    if (!ParseWholeSeconds(edit->text(), &v)) {
        MarkChoiceValid(edit, false);
        // Focus is kept in the invalid field and target keeps its previous value.
        edit->setFocus();
        return false;
    }
    target = v;
    MarkChoiceValid(edit, true);
    return true;
}

// Returns true when the key is consumed.
bool SecondsEditKey(QLineEdit* edit, QKeyEvent* key, std::int32_t stored, const std::function<void()>& leave)
{
    // Escape restores the stored value.
    if (key->key() == Qt::Key_Escape) {
        edit->setText(QString::number(stored));
        MarkChoiceValid(edit, true);
        return true;
    }
    // Enter or Return runs the leave handler.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (leave)
            leave();
        return true;
    }
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return false;
    const QString text = key->text();
    // Printable non-digit keys are swallowed. Digits and keys with no text, such as arrows, pass.
    // For example, "a" returns true and "5" returns false.
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit();
}

bool LinkLabelEvent(QLabel* link, QEvent* event, bool clickable, const std::function<void()>& onClick)
{
    // Hovering turns the link red; leaving turns it blue. A press is consumed only when the link
    // is clickable.
    if (event->type() == QEvent::Enter)
        link->setStyleSheet(QStringLiteral("color: red;"));
    else if (event->type() == QEvent::Leave)
        link->setStyleSheet(QStringLiteral("color: blue;"));
    else if (event->type() == QEvent::MouseButtonPress && clickable) {
        if (onClick)
            onClick();
        return true;
    }
    return false;
}

bool EnsurePatient(const MeasurementServices& services, QLabel* patientName)
{
    AcquisitionState& st = *services.State;
    // The picker opens only when no patient is set. It fails if the picker leaves none chosen.
    if (st.CurrentPatient == 0 && services.OeffnePatient) {
        try {
            services.OeffnePatient();
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    }
    if (st.CurrentPatient == 0)
        return false;
    if (services.Patientname)
        patientName->setText(services.Patientname());
    return true;
}

std::optional<StoredMeasurement> ChooseComparison(const MeasurementServices& services, QLabel* patientName,
                                                  std::int32_t typ)
{
    AcquisitionState& st = *services.State;
    if (!EnsurePatient(services, patientName) || !services.ChooseMeasurement || !services.Data)
        return std::nullopt;
    // Cleared before the chooser so a cancelled choice, which leaves 0, is recognised.
    st.SelectedMeasurement = 0;
    services.ChooseMeasurement();
    if (st.SelectedMeasurement <= 0)
        return std::nullopt;
    try {
        Dataset& m = services.Data->Messungen;
        m.close();
        m.setSql(QStringLiteral("Select * from Messungen where Patient = :PATIENT and Counter = :COUNTER"));
        m.setParam(QStringLiteral("PATIENT"), st.CurrentPatient);
        m.setParam(QStringLiteral("COUNTER"), st.SelectedMeasurement);
        m.open();
        m.first();
        if (m.eof())
            return std::nullopt;
        const StoredMeasurementResult r = ReadCurrentMeasurement(m);
        if (!r.ok()) {
            ShowError(r.Error);
            return std::nullopt;
        }
        // Only a stored measurement of the window's own type may be shown for comparison.
        if (r.Measurement->Typ != typ) {
            ShowError(QCoreApplication::translate("MeasurementWindow",
                                                  "Die gewählte Messung ist von einer anderen Art und kann nicht "
                                                  "eingeblendet werden."));
            return std::nullopt;
        }
        // LoadedDate is updated only after the row has passed every check.
        st.LoadedDate = ToDelphiDateTime(m.field(QStringLiteral("DATUM")).toDateTime());
        return r.Measurement;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

bool SaveMeasurementRow(const MeasurementServices& services, QLabel* patientName,
                        const std::function<MeasurementRow()>& row, const std::optional<QString>& deviceName,
                        const std::function<void(std::int32_t counter)>& saved)
{
    AcquisitionState& st = *services.State;
    try {
        // Here picker exceptions fall through to the catch below and are reported as a failed
        // save.
        if (st.CurrentPatient == 0 && services.OeffnePatient)
            services.OeffnePatient();
        if (st.CurrentPatient == 0)
            return false;
        if (services.Patientname)
            patientName->setText(services.Patientname());
        if (!services.Data) {
            ShowError(QCoreApplication::translate("MeasurementWindow",
                                                  "Die Messung konnte nicht gespeichert werden: keine Datenbank."));
            return false;
        }
        // The row builder runs only after a patient and a database are confirmed, so its date and
        // patient are current.
        const RowWriteResult result = WriteMeasurementRowSafely(*services.Data, row(), deviceName);
        if (!result.Ok) {
            ShowError(result.Error);
            return false;
        }
        // The saved callback receives the new COUNTER before AfterSave runs.
        if (saved)
            saved(result.Counter);
        if (services.AfterSave)
            services.AfterSave();
    } catch (const std::exception& e) {
        ShowError(QCoreApplication::translate("MeasurementWindow", "Die Messung konnte nicht gespeichert werden: %1")
                      .arg(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

bool SaveEntriesRow(const MeasurementServices& services, QLabel* patientName, std::int32_t typ,
                    const TrialBlobs& blobs)
{
    // A failing patient picker shows its own error here and saves nothing.
    if (!EnsurePatient(services, patientName))
        return false;
    // Captures by reference. This holds because SaveMeasurementRow calls it before returning.
    const auto row = [&] {
        MeasurementRow r;
        r.Datum = QDateTime::currentDateTime();
        r.Patient = services.State->CurrentPatient;
        r.Typ = typ;
        r.Daten = blobs.Daten;
        r.Header = blobs.Header;
        return r;
    };
    // Entries rows carry no device name and need no counter callback.
    return SaveMeasurementRow(services, patientName, row, std::nullopt, {});
}

}  // namespace t6
