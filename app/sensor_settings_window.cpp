/*
 * Owns one TSensorSettings dialog for its whole life: each open refills its place items, runs it
 * modally, and calls confirmed only when the dialog was accepted and a callback is set.
 */
#include "app/sensor_settings_window.h"

#include "core/dialogs/tsensorsettings.h"

#include <QDialog>

namespace t6 {

SensorSettingsWindow::SensorSettingsWindow(AcquisitionState& state, Sendrix& sendrix, const PictureList* pictures)
    : dialog_(std::make_unique<TSensorSettings>(state, sendrix, pictures))
{
}

SensorSettingsWindow::~SensorSettingsWindow() = default;

// A one-item list, so every place offers only this device.
void SensorSettingsWindow::Open(const QString& deviceName) { OpenWithPlaces({deviceName}); }

void SensorSettingsWindow::OpenWithPlaces(const QStringList& places)
{
    dialog_->SetPlaceItems(places);
    if (dialog_->exec() == QDialog::Accepted && confirmed)
        confirmed();
}

QDialog* SensorSettingsWindow::Dialog() const { return dialog_.get(); }

}  // namespace t6
