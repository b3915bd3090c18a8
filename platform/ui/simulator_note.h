#pragma once
// While the device simulator stands in for the devices, the windows that
// show measurements say so in their title, whatever title they set later and
// in whichever language, so that nobody takes simulated sway for a patient's.
#include <QString>

class QWidget;

namespace t6 {

// The note after the title: " - Gerätesimulator" in the current language,
// joined with a plain hyphen as the other window titles are.
QString SimulatorTitleNote();

// From now on the window's title ends with the note.
void ShowSimulatorInTitle(QWidget& window);

}  // namespace t6
