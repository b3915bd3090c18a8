/*
 * Names the three timers and sets their intervals (50, 1000 and 500 ms), then routes each timeout
 * to the acquisition tick or the device link. Connect must run before a timer fires for its tick
 * to reach anything.
 */
#include "core/acquisition/device_timers.h"

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "platform/common/timers.h"

namespace t6 {

DeviceTimers::DeviceTimers()
{
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(50);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1000);
    Entprell_Timer.setObjectName(QStringLiteral("Entprell_Timer"));
    Entprell_Timer.setInterval(500);
}

void DeviceTimers::Connect(DeviceLink& link, AcquisitionTick& tick)
{
    // The timer itself is the context object, so each lambda stops running once its timer is
    // destroyed. The captured link and tick are references and must outlive the timers.
    QObject::connect(&Timer1, &QTimer::timeout, &Timer1, [this, &tick] { tick.Timer1Timer(&Timer1); });
    QObject::connect(&Timer2, &QTimer::timeout, &Timer2, [this, &link] { link.Timer2Timer(&Timer2); });
    QObject::connect(&Entprell_Timer, &QTimer::timeout, &Entprell_Timer, [&tick] { tick.Entprell_TimerTimer(); });
}

void DeviceTimers::StartSupervision() { SetTimerEnabled(Timer2, true); }

}  // namespace t6
