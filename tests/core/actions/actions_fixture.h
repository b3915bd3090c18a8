#pragma once
// MainActions with a recording main window, recording windows, a fake sound
// player and a language pack on the built translations. The data module is
// not connected unless a test creates a database (see reorg_test.cpp).
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

#include "core/actions/main_actions.h"
#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "platform/i18n/language_pack.h"
#include "platform/media/sound_player.h"
#include "test_support.h"

namespace t6test {

inline const QString kTranslations = QStringLiteral(T6_BINARY_DIR "/bin/translations");
inline const QString kProgramBin = QStringLiteral(T6_BINARY_DIR "/bin");

// A main window that records what the actions ask of it.
struct RecordingHost : t6::MainActionsHost {
    explicit RecordingHost(t6::AcquisitionState& s) : state(s) {}
    QString PatientNameText() const override { return patientName; }
    void Ladepatient() override { ++ladepatient; }
    void ResetCloseLinkColor() override { ++linkReset; }
    void OeffnePatient() override
    {
        ++picker;
        state.CurrentPatient = pickerChoice;
    }
    int NewPatient() override { return ++newPatient, 2; }
    int EditPatient() override { return ++editPatient, 2; }
    void PrintPatient() override { ++printPatient; }
    bool PrintPatientAvailable() const override { return printAvailable; }
    void CloseMainWindow() override { ++closed; }
    void LanguageSwitched() override { ++languageSwitched; }

    t6::AcquisitionState& state;
    QString patientName = QStringLiteral("Erika Muster");
    int pickerChoice = 0;
    bool printAvailable = false;
    int ladepatient = 0, linkReset = 0, picker = 0, newPatient = 0, editPatient = 0, printPatient = 0, closed = 0,
        languageSwitched = 0;
};

// A window that records its preparation and answers with a set result.
struct RecordingWindow : t6::ActionWindow {
    int ShowModal() override
    {
        ++shown;
        if (onShow)
            onShow();
        return result;
    }
    void SetPatientLabel(const QString& text) override { label = text; }
    void DisableOverlayBox() override { boxDisabled = true; }
    void SetTag(int t) override { tag = t; }

    int result = 0;
    int shown = 0;
    QString label = QStringLiteral("(unchanged)");
    bool boxDisabled = false;
    int tag = -1;
    std::function<void()> onShow;
};

struct MapStore {
    QMap<QString, QString> values;
    t6::KeyValueStore store()
    {
        return {[this](const QString& n) { return values.value(n); },
                [this](const QString& n, const QString& v) { values[n] = v; }};
    }
};

class ActionsFixture {
public:
    explicit ActionsFixture(const QString& programFolder = QString())
        : host(state), folder(programFolder.isEmpty() ? tmp.path() : programFolder)
    {
        language.init(languageStore.store(), kTranslations);
        actions = std::make_unique<t6::MainActions>(state, dm, host, language, sounds, folder);
    }
    ~ActionsFixture()
    {
        actions.reset();
        language.switchTo(0);  // the translators are global: leave German behind
    }

    // Registers a recording window for each kind and returns them by kind.
    std::map<QString, RecordingWindow>& RegisterAll(const QStringList& kinds)
    {
        for (const QString& k : kinds)
            actions->Windows().Register(k, &windows[k]);
        return windows;
    }

    TempDir tmp;
    MessageRecorder messages;
    t6::AcquisitionState state;
    t6::TDM1 dm;
    RecordingHost host;
    MapStore languageStore;
    t6::LanguagePack language;
    t6::FakeSoundPlayer sounds;
    QString folder;
    std::map<QString, RecordingWindow> windows;
    std::unique_ptr<t6::MainActions> actions;
};

}  // namespace t6test
