#pragma once
// The main window's three device timers with their designed names and
// intervals: acquisition (Timer1, 50 ms, off at start), supervision (Timer2,
// 1000 ms, on at start) and the Start-button debounce (Entprell_Timer,
// 500 ms, off at start). Enable them with t6::SetTimerEnabled, which never
// restarts a running timer.
#include <QObject>
#include <QTimer>

namespace t6 {

class DeviceLink;
class AcquisitionTick;

class DeviceTimers {
public:
    DeviceTimers();
    // Routes the timers' ticks to the link and the tick (the timer is the Sender).
    void Connect(DeviceLink& link, AcquisitionTick& tick);
    // Starts the supervision, as the main window does once it is created.
    void StartSupervision();

    QTimer Timer1;
    QTimer Timer2;
    QTimer Entprell_Timer;
};

}  // namespace t6
