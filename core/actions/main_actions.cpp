/*
 * Runs the main window's actions by name. The constructor gives each catalogue entry a state and
 * hooks the window registry's changed callback to Refresh, so registering or removing a window
 * re-evaluates every action. The enabled state follows from four inputs: the device switch, the
 * patient-loaded flag, the registered windows and the host's print availability. Execute checks
 * that state, and then Run either applies a launch spec and shows its window, or dispatches on the
 * name to a handler. Every change of an enabled, visible or checked state is reported once through
 * actionChanged.
 */
#include "core/actions/main_actions.h"

#include <QFileInfo>

#include "core/data/tdm1.h"
#include "core/queries/query_builder.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/i18n/language_pack.h"
#include "platform/i18n/string_table.h"
#include "platform/media/sound_list.h"
#include "platform/media/sound_player.h"
#include "platform/shell/shell.h"

namespace t6 {
namespace {

constexpr char kDatenbankFilter[] = "DatenbankFilter";
constexpr char kClosePatient[] = "ClosePatient";
constexpr char kReorg[] = "reorg";
constexpr char kAnleitung[] = "Anleitung";
constexpr char kPrintPatient[] = "PrintPatient";

// Fills "%d" and "%s" of a string-table text in order with the given values
// ("%%" stands for a percent sign). The translated text keeps the
// placeholders, so the values never pass through a printf of the C library.
QString FillPlaceholders(const QString& format, const QStringList& values)
{
    // A '%' at the end of the text or before any other letter is copied as it stands; for example,
    // "%d%% von %s" with {"5","x"} gives "5% von x".
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar k = format[i + 1];
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (k == QLatin1Char('d') || k == QLatin1Char('s')) {
                // QStringList::value gives an empty string when there are more placeholders than
                // values, so a short list leaves gaps instead of failing.
                out += values.value(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

int BaseStationSensorCount(const AcquisitionState& state)
{
    return int(state.RadioSensorCount) + int(state.WiredSensorCount);
}

std::uint8_t LaunchChannelMask(ChannelMaskRule rule, std::uint8_t current, int n)
{
    switch (rule) {
    case ChannelMaskRule::Unchanged:
        return current;
    case ChannelMaskRule::TwoPlot:
        if (current != 0)
            return current;
        // An existing non-zero mask is kept. With no mask, two or more sensors select channels 0
        // and 1 (mask 3) and one sensor selects 1; zero sensors leave the mask at 0.
        return n >= 2 ? 3 : (n == 1 ? 1 : current);
    case ChannelMaskRule::FourPlot:
        // Four sensor slots exist; a larger count from the station selects all four.
        if (n >= 4)
            return 15;
        // Example: n = 3 gives (1 << 3) - 1 = 7, which is channels 0 to 2; n of 0 or less keeps
        // the current mask.
        return n >= 1 ? std::uint8_t((1u << n) - 1u) : current;
    case ChannelMaskRule::Trainer2:
        return n >= 1 ? 1 : current;
    }
    // Reached only for a value outside the enumerators.
    return current;
}

void ApplyLaunch(AcquisitionState& state, const LaunchSpec& launch)
{
    state.MeasurementType = launch.type;
    const int first = std::max(0, launch.firstSlot);
    // The slot range is clamped to the stream arrays; when first > last after clamping, no slot is
    // emptied.
    const int last = std::min(kStreamSlots - 1, launch.lastSlot);
    for (int i = first; i <= last; ++i) {
        state.DataStreams[std::size_t(i)].clear();
        state.HeaderStreams[std::size_t(i)].clear();
    }
    if (launch.counters)
        state.QuadrantCounters.fill(0);
    // The mask rule sees ActiveChannels as it was before this launch, so TwoPlot keeps a mask left
    // by an earlier launch.
    state.ActiveChannels = LaunchChannelMask(launch.mask, state.ActiveChannels, BaseStationSensorCount(state));
}

QString ReorgQuestion(int patientCount, int measurementCount)
{
    const QString patientWord = patientCount == 1 ? Str("Patient") : Str("Patienten");
    const QString measurementWord = measurementCount == 1 ? Str("Messung") : Str("Messungen");
    // The measurement count fills the first "%d" and the patient count the second, matching the
    // text's order. Example: (1, 3) gives "3 Messungen, 1 Patient"; a count of 1 selects the
    // singular word.
    return FillPlaceholders(Str("Alle gelöschten Datensätze (%d %s, %d %s) werden endgültig aus der Datenbank "
                                "entfernt. Möchten Sie fortfahren?"),
                            {QString::number(measurementCount), measurementWord, QString::number(patientCount),
                             patientWord});
}

MainActions::MainActions(AcquisitionState& state, TDM1& dm, MainActionsHost& host, LanguagePack& language,
                         SoundPlayer& sounds, const QString& programFolder, QObject* parent)
    : QObject(parent),
      state_(state),
      dm_(dm),
      host_(host),
      language_(language),
      sounds_(sounds),
      programFolder_(programFolder)
{
    // The trailing slash lets later paths be joined by plain concatenation, e.g. "C:/prog" becomes
    // "C:/prog/"; an empty folder stays empty.
    if (!programFolder_.isEmpty() && !programFolder_.endsWith(QLatin1Char('/')))
        programFolder_ += QLatin1Char('/');
    for (const ActionSpec& spec : ActionCatalogue()) {
        ActionState s;
        // Items whose visibility is set at start (or never) begin hidden.
        s.visible = spec.visible == VisibleRule::Always;
        states_[QLatin1String(spec.name)] = s;
    }
    // The lambda holds this, so the destructor clears it before the object goes away.
    windows_.changed = [this] { Refresh(); };
    // Every state starts with enabled = true; this first pass sets the real values and emits
    // actionChanged for each action that ends up disabled.
    Refresh();
}

MainActions::~MainActions() { windows_.changed = nullptr; }

bool MainActions::ComputeEnabled(const ActionSpec& spec, const ActionState& st) const
{
    // The rules are checked in order and the first failing one disables the action. An action with
    // several windows needs all of them registered.
    if (!st.deviceEnabled)
        return false;
    if (spec.enabled == EnabledRule::PatientLoaded && !patientLoaded_)
        return false;
    for (const char* kind : spec.windows)
        if (!windows_.Has(QLatin1String(kind)))
            return false;
    if (QLatin1String(spec.name) == QLatin1String(kPrintPatient) && !host_.PrintPatientAvailable())
        return false;
    return true;
}

void MainActions::Recompute(const QString& name)
{
    const ActionSpec* spec = FindAction(name);
    auto it = states_.find(name);
    if (!spec || it == states_.end())
        return;
    const bool enabled = ComputeEnabled(*spec, it->second);
    // A signal is sent only on a real change, so repeated Refresh calls stay silent.
    if (enabled != it->second.enabled) {
        it->second.enabled = enabled;
        Q_EMIT actionChanged(name);
    }
}

void MainActions::Refresh()
{
    for (const ActionSpec& spec : ActionCatalogue())
        Recompute(QLatin1String(spec.name));
}

bool MainActions::IsEnabled(const QString& name) const
{
    auto it = states_.find(name);
    return it != states_.end() && it->second.enabled;
}

bool MainActions::IsVisible(const QString& name) const
{
    auto it = states_.find(name);
    return it != states_.end() && it->second.visible;
}

bool MainActions::IsChecked(const QString& name) const
{
    auto it = states_.find(name);
    return it != states_.end() && it->second.checked;
}

void MainActions::SetFilterChecked(bool checked)
{
    // operator[] creates the entry if it is missing, so the check mark is stored even before the
    // catalogue holds it.
    ActionState& s = states_[QLatin1String(kDatenbankFilter)];
    if (s.checked == checked)
        return;
    s.checked = checked;
    Q_EMIT actionChanged(QLatin1String(kDatenbankFilter));
}

void MainActions::SetDeviceEnabled(const QString& name, bool enabled)
{
    auto it = states_.find(name);
    // The device link also switches buttons that have no action here
    // (hidden trainer buttons): nothing to do for them.
    if (it == states_.end())
        return;
    it->second.deviceEnabled = enabled;
    Recompute(name);
}

void MainActions::SetPatientLoaded(bool loaded)
{
    // Skips the full Refresh when the flag does not change.
    if (loaded == patientLoaded_)
        return;
    patientLoaded_ = loaded;
    Refresh();
}

void MainActions::SetVisible(const QString& name, bool visible)
{
    auto it = states_.find(name);
    if (it == states_.end())
        return;
    const ActionSpec* spec = FindAction(name);
    // The Never rule wins over any caller. Visibility is independent of the enabled rules and
    // never triggers Recompute.
    if (spec && spec->visible == VisibleRule::Never)
        visible = false;
    if (it->second.visible == visible)
        return;
    it->second.visible = visible;
    Q_EMIT actionChanged(name);
}

void MainActions::UpdateAnleitung()
{
    // The file name comes from the string table, so the check follows the current language's
    // manual.
    const QFileInfo manual(ManualPath(programFolder_, Str("Benutzerhandbuch")));
    SetVisible(QLatin1String(kAnleitung), manual.isFile());
}

void MainActions::UpdateDsvgAuswertung()
{
    SetVisible(QStringLiteral("DSVG_Auswertung"), DsvgAuswertungAvailable(dm_, programFolder_));
}

bool MainActions::Execute(const QString& name)
{
    const ActionSpec* spec = FindAction(name);
    // Unknown and disabled names both return false. A name with a spec but no state entry counts
    // as disabled.
    if (!spec || !IsEnabled(name))
        return false;
    Run(*spec);
    return true;
}

int MainActions::ShowWindow(const char* kind)
{
    ActionWindow* w = windows_.Find(QLatin1String(kind));
    // 0 also stands for "no window registered"; RunKoordCheck treats it like any result other than
    // 1.
    return w ? w->ShowModal() : 0;
}

void MainActions::Run(const ActionSpec& spec)
{
    if (spec.isLaunch) {
        RunLaunch(spec);
        return;
    }
    const QString name = QLatin1String(spec.name);
    if (name == QLatin1String("Koord_check"))
        RunKoordCheck();
    else if (name == QLatin1String(kClosePatient))
        RunClosePatient();
    else if (name == QLatin1String("OeffnePatient")) {
        host_.OeffnePatient();
        // The host may change CurrentPatient in any of these dialogs, so the loaded flag is read
        // back from it afterwards.
        SetPatientLoaded(state_.CurrentPatient > 0);
    } else if (name == QLatin1String("NewPatient")) {
        host_.NewPatient();
        SetPatientLoaded(state_.CurrentPatient > 0);
    } else if (name == QLatin1String("EditPatient")) {
        host_.EditPatient();
        SetPatientLoaded(state_.CurrentPatient > 0);
    } else if (name == QLatin1String(kPrintPatient))
        host_.PrintPatient();
    else if (name == QLatin1String(kDatenbankFilter))
        RunDatenbankFilter();
    else if (name == QLatin1String(kReorg))
        RunReorg();
    else if (name == QLatin1String("DSVG_Auswertung"))
        RunDsvgAuswertung();
    else if (name == QLatin1String(kAnleitung))
        RunAnleitung();
    else if (name == QLatin1String("Beenden"))
        host_.CloseMainWindow();
    else if (name == QLatin1String("CheckUpdates"))
        RunCheckUpdates();
    else if (name == QLatin1String("Auswert")) {
        // Tag 0: the evaluation window asks for patient and measurement itself.
        if (ActionWindow* w = windows_.Find(QStringLiteral("TAuswert_Form"))) {
            w->SetTag(0);
            w->ShowModal();
        }
    } else if (!spec.windows.empty()) {
        // The actions that only show another window; its result is not used.
        ShowWindow(spec.windows.front());
    }
}

void MainActions::RunLaunch(const ActionSpec& spec)
{
    const LaunchSpec& l = spec.launch;
    // The shared state is changed before the window is looked up. Execute lets a launch run only
    // while its windows are registered, so the lookup normally succeeds.
    ApplyLaunch(state_, l);
    ActionWindow* w = spec.windows.empty() ? nullptr : windows_.Find(QLatin1String(spec.windows.front()));
    if (!w)
        return;
    if (l.label)
        w->SetPatientLabel(host_.PatientNameText());
    if (l.box)
        w->DisableOverlayBox();
    // The modal result is not used; nothing follows when the window closes.
    w->ShowModal();
}

void MainActions::RunKoordCheck()
{
    // Example: two radio sensors and no wired one give true, so the selection dialog opens and
    // TForm12 follows only when it returns 1. With zero sensors, TForm12 opens directly.
    state_.CoordinationWithPlatform = BaseStationSensorCount(state_) > 0;
    int result = 0;
    if (state_.CoordinationWithPlatform)
        result = ShowWindow("TKoord_Auswahl_Form");
    // The start dialog's choice "seat system alone" also counts when the
    // dialog was closed without starting.
    if (result == 1 || !state_.CoordinationWithPlatform)
        ShowWindow("TForm12");
}

void MainActions::RunClosePatient()
{
    host_.ResetCloseLinkColor();
    // CurrentPatient is cleared before Ladepatient so the host shows no patient; SetPatientLoaded
    // then disables the patient-bound actions.
    state_.CurrentPatient = 0;
    host_.Ladepatient();
    SetPatientLoaded(false);
}

void MainActions::RunDatenbankFilter()
{
    // The check mark is toggled first so that FillSQLForPatienten receives the new filter state.
    // If the query fails, the toggled mark stays and the patient remains loaded.
    SetFilterChecked(!FilterOn());
    state_.ConditionList.clear();
    try {
        ApplyQuery(dm_.Patienten, FillSQLForPatienten(state_.FilterCriteria, FilterOn()));
        dm_.Patienten.open();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return;
    }
    // Switching the filter always leaves the main window without a patient.
    Execute(QLatin1String(kClosePatient));
}

void MainActions::RunReorg()
{
    // The question defaults to No, so only an explicit Yes deletes anything.
    if (!AskYesNoDefaultNo(ReorgQuestion(dm_.PatientRecyclerCount, dm_.MeasurementRecyclerCount)))
        return;
    try {
        // Measurements are deleted before patients, and each deletion is committed on its own. A
        // failure in the second deletion therefore keeps the first one.
        dm_.IBDatabase1.execute(QStringLiteral("delete from Messungen_Recycler"));
        dm_.CommitRetaining();
        dm_.IBDatabase1.execute(QStringLiteral("delete from Patienten_Recycler"));
        dm_.CommitRetaining();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        // The first table may be empty already: count again, so that the
        // next question names what is really left.
        try {
            // The reorg item stays visible only while either recycler table still has rows. If
            // counting fails too, visibility and counts stay as they were.
            SetVisible(QLatin1String(kReorg), CountRecyclers(dm_));
        } catch (const fb::DatabaseError&) {
        }
        return;
    }
    // After both deletions succeed, the item is hidden and the counters are zeroed without
    // querying again.
    SetVisible(QLatin1String(kReorg), false);
    dm_.PatientRecyclerCount = 0;
    dm_.MeasurementRecyclerCount = 0;
}

void MainActions::RunDsvgAuswertung()
{
    // The program runs on its own; a missing program gives no message.
    StartDsvgAuswertung(programFolder_, state_.ExternalEvalParams, starter_);
}

void MainActions::RunAnleitung() { OpenPdf(ManualPath(programFolder_, Str("Benutzerhandbuch")), state_.TempDir); }

void MainActions::RunCheckUpdates()
{
    CheckForUpdates(
        false, host_.UpdateContext(),
        [this](UpdateCheckResult result) {
            // Only the EndProgram result has an effect here; the callback uses this object as its
            // context.
            if (result == UpdateCheckResult::EndProgram)
                host_.CloseMainWindow();
        },
        this);
}

void MainActions::ReloadSounds()
{
    QString error;
    // The sound list is chosen by the language's English name. A failed load only shows a warning,
    // and the sounds loaded before may remain.
    if (!LoadSoundList(sounds_, SoundListPath(programFolder_, language_.current().englishName), &error))
        ShowMessage(MessageKind::Warning, error);
}

void MainActions::SpracheExecute(int tag)
{
    // Every window and the string table take the new language's texts
    // (LanguageChange reaches all windows before switchTo returns).
    if (!language_.switchTo(tag))
        return;
    // The sounds of the new language.
    ReloadSounds();
    // The marker moves to the chosen item.
    Q_EMIT languageMarked(language_.currentIndex());
    // A language switch leaves no patient loaded.
    Execute(QLatin1String(kClosePatient));
    // Label tables and the layouts whose captions change length.
    host_.LanguageSwitched();
    // The manual of the new language.
    UpdateAnleitung();
}

}  // namespace t6
