#pragma once
// What the live platform windows share beyond the skeleton: the marking of
// a missing choice, the pain scale's reset, the place of the large plot,
// the replay of a stream slot, the platform model's row, the closing
// question and the patient link.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

#include "core/records/measurement_record.h"
#include "core/records/pipeline_state.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/plot_widget.h"

class QAbstractButton;
class QComboBox;
class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace t6 {

class PictureList;

// Light red (0x8080FF as BGR) marks an invalid or missing choice, white a valid one.
void MarkChoiceValid(QWidget* w, bool valid);

// Every opening (and every save or discard) leaves the pain scale unchecked.
void ClearPainButtons(const std::array<QRadioButton*, 11>& buttons);

// The large plot in its panel: a centred square of side min(w, h) - 20 for
// the target, the whole panel less 10 px on each side for the strips.
void PlacePlotBox(QWidget* panel, QWidget* plot, PlotView view);

// The side of a one-leg trial in its frame: the axis words "Xre" and "Yre"
// or "Xli" and "Yli", and on the large target (not a preview) the foot
// picture in the lower corner of that side of `canvas`.
void ShowStanceSide(PlotFrame& frame, bool right, bool preview, const PictureList* pictures,
                    const PlotCanvas& canvas);

// The replay of stream slot `slot` (0..20): its blocks with the axes, zoom
// and rate of its trial header, or the live settings when it has none.
// Runs on a pipeline state of its own.
PlotReplay SlotReplay(const AcquisitionState& state, int slot, bool countQuadrants);

// The pipeline of the live trial as it was recorded: slot 0's blocks
// replayed from a fresh state with the program's settings and the axes,
// zoom, rate and sensor of its trial header, so that its statistics are
// those every evaluation and printed page of the stored trial computes.
PipelineState ReplayRecordedTrial(const AcquisitionState& state);

// The trial-time label ("Zeit (sec):") once a trial has ended: a trial
// kept with less than its measuring time (the device's software stalled, no
// data came, the device was lost, the trial was stopped) shows the seconds
// it recorded ("4,5"); after a full trial the label stays as it is. The
// live trial (its slot still filled), or the trial kept in `slot` with its
// header. True when the trial ended early.
bool ShowEndedTrialTime(QLabel* label, const AcquisitionState& state);
bool ShowEndedTrialTime(QLabel* label, const AcquisitionState& state, int slot);

// The platform models offered by a window: NAME of every GERAETE row of
// kind 0 with `column` = 1, in query order. A database error is shown.
QStringList PlatformModelNames(TDM1& data, const QString& column);

// The row of a model by its name (a bound parameter); empty when there is
// none. A database error is shown and reads as no row.
struct PlatformModel {
    bool Latches = false; // RIEGEL = 1: a latch setting is needed
};
std::optional<PlatformModel> FindPlatformModel(TDM1& data, const QString& name);

// The model list of a window (LMDComboBoxExt1) filled with the platform
// models of `column`, the stored model `stored` chosen in it; without a
// stored model nothing is chosen and the list is marked light red. True when
// a stored model was chosen: the window then reads its row.
bool LoadPlatformModels(QComboBox* models, TDM1* data, const QString& column, const QString& stored);

// A new latch setting in `latch` (LMDComboBoxExt2) is stored into `riegel`;
// the measurement box shows once a model is chosen and no latch setting
// that the model needs is missing, and the latch list is marked accordingly.
void PlatformLatchChanged(QComboBox* models, QComboBox* latch, QWidget* measureBox, bool hasLatches,
                          std::int32_t& riegel);

// FormCloseQuery of a window: refused with the error `busy` while a trial
// records; with a run to save (Save enabled and `ask`) the question
// `question`: Yes saves and keeps the window open when nothing was saved,
// No drops the live slot and disables Save. The window passes its own
// translated texts.
bool MeasurementCloseQuery(const MeasurementServices& services, QAbstractButton* save, bool ask,
    const std::function<void()>& saveRun, const QString& busy, const QString& question);

// The axes of a window without a stored value: X, Y, Z from sensor axes 0,
// 1, 2, nothing inverted, plot slot 0, for all four sensors.
AxisConfig DefaultWindowAxes();

// Image2Click: the patient picker, then the main window's patient name.
void PickPatient(const MeasurementServices& services, QLabel* patientName);

// An edit of whole seconds (the measuring time, the pause). On change: an
// invalid text turns it light red and disables the given buttons (the
// supervision second enables them again). On leaving: an invalid text keeps
// it light red and the focus in it; a valid one is stored into target.
void SecondsEditChanged(QLineEdit* edit, std::initializer_list<QWidget*> startButtons);
bool SecondsEditLeft(QLineEdit* edit, std::int32_t& target);
// Its keys: Escape puts the stored value back, Return and Enter leave it,
// digits and the editing keys pass, every other printable key is
// swallowed. True when the key is used up.
bool SecondsEditKey(QLineEdit* edit, QKeyEvent* key, std::int32_t stored, const std::function<void()>& leave);

// A link label ("Messung laden"): red while the mouse is over it, blue
// otherwise; a press calls onClick when clickable. True when the event is
// used up.
bool LinkLabelEvent(QLabel* link, QEvent* event, bool clickable, const std::function<void()>& onClick);

// The loaded patient, asking for one through the patient picker when none
// is loaded; the window's patient label then takes the main window's name.
// False when no patient was chosen.
bool EnsurePatient(const MeasurementServices& services, QLabel* patientName);

// "Messung laden": the patient (EnsurePatient), then the measurement picker
// over the patient's rows of the window's kind; the chosen row (patient and
// counter as bound parameters) read through the one record reader, with
// its DATUM into LoadedDate. Nothing when no patient or no row was chosen;
// a row that is not of kind `typ` or does not read is refused with a German
// message. The caller puts the entries into its comparison slots.
std::optional<StoredMeasurement> ChooseComparison(const MeasurementServices& services, QLabel* patientName,
                                                  std::int32_t typ);

// Save of a window's row: the patient (asked for through the patient picker
// when none is loaded), then the row `row` makes for it, written through a
// savepoint with the device `deviceName`; `saved` gets its COUNTER before
// the main window's tiles are refreshed. True when the row was stored; else
// an error is shown, nothing is pending and the run stays in the window, to
// be saved again.
bool SaveMeasurementRow(const MeasurementServices& services, QLabel* patientName,
                        const std::function<MeasurementRow()>& row, const std::optional<QString>& deviceName,
                        const std::function<void(std::int32_t counter)>& saved);

// Save of the multi-entry kinds (XtYt, four-plot): DATUM, PATIENT, TYP,
// DATEN and HEADER, nothing else; the patient is asked for when none is
// loaded. True when the row was stored (the main window's tiles are then
// refreshed); an error is shown and the run stays.
bool SaveEntriesRow(const MeasurementServices& services, QLabel* patientName, std::int32_t typ,
                    const TrialBlobs& blobs);

} // namespace t6
