#pragma once
// The sensor settings dialog (TSensorSettings) as the measurement windows
// open it: its four place lists hold the chosen device alone. Kept in its own
// file because the dialog's header and the measurement windows' headers each
// define a type of the same name and cannot be included together.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;

namespace t6 {

struct AcquisitionState;
class PictureList;
class Sendrix;
class TSensorSettings;

class SensorSettingsWindow {
public:
    SensorSettingsWindow(AcquisitionState& state, Sendrix& sendrix, const PictureList* pictures);
    ~SensorSettingsWindow();

    // Fills LMDComboBox9 .. LMDComboBox12 with deviceName and shows the
    // dialog modally.
    void Open(const QString& deviceName);
    // The same with one item per plot place (item i selects Slot i).
    void OpenWithPlaces(const QStringList& places);
    QDialog* Dialog() const;

    // Runs after "Einstellungen speichern" took the axis set-up into
    // SensorConfig: the program writes it to the settings at once.
    std::function<void()> confirmed;

private:
    std::unique_ptr<TSensorSettings> dialog_;
};

}  // namespace t6
