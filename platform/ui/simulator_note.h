#pragma once
// While the device simulator stands in for the devices, or no device can be
// used, the windows that show measurements say so in their title, whatever title they set later and
// in whichever language, so that nobody takes simulated sway for a patient's.
#include <QString>

class QWidget;

namespace t6 {

// The note after the title: " - Gerätesimulator" in the current language,
// joined with a plain hyphen as the other window titles are.
QString SimulatorTitleNote();

// From now on the window's title ends with the note.
void ShowSimulatorInTitle(QWidget& window);

// The same while no device can be used (chosen so, or the chosen libraries
// cannot be used): " - ohne Geräte".
QString NoDevicesTitleNote();
void ShowNoDevicesInTitle(QWidget& window);

}  // namespace t6
