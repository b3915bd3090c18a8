#pragma once
// The service tool's sequences without widgets: taking the radio device,
// status poll, channel scan, join, channel change and calibration. Timers and
// replies drive it; nothing waits in a nested event loop. The window renders
// what it exposes and forwards its clicks.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "platform/hid/hid_controller.h"
#include "rftool/channel_map.h"
#include "rftool/radio_protocol.h"

namespace t6::rftool {

// The message when a radio device is found but cannot be opened.
inline constexpr const char* kNoAccessMessage = "Kein Zugriff auf das Funkgerät.";

class RadioSession : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Scanning, Joining };
    enum class JoinStep { None, Settle, Find, PauseBeforeJoin, PauseBeforeStatus };

    static constexpr int kChannelReplyTimeoutMs = 500;
    static constexpr int kJoinSettleMs = 500;
    static constexpr int kJoinFindMs = 500;
    static constexpr int kJoinPauseMs = 100;
    static constexpr int kStatusPollMs = 1000;
    static constexpr int kMessageHoldMs = 5000;
    static constexpr int kPumpMs = 5;

    struct Buttons {
        bool scan = false;
        bool stop = false;
        bool join = false;
        bool calibration = false;
    };

    RadioSession(hid::HidController& hid, int scanParameter, QObject* parent = nullptr);
    ~RadioSession() override;

    // Assigns the controller's events. With timers, the controller starts
    // (first enumeration once the event loop runs) and the sequences check
    // their time-outs every few milliseconds; tests pass false and drive
    // HidCtlDeviceChange, the controller's pollInput and tick themselves.
    void start(bool timers = true);
    // Unassigns the events and stops every timer.
    void close();

    // Window actions.
    void Button11111Click();   // "Scan"
    void Name1112Click();      // "Stop"
    void rkGlassButton1Click();  // "Join"
    void GlassButton3Click();  // "Kalibrierung"
    void Timer2Timer();        // status poll
    void mouseMove(int x);     // over the channel map
    void mouseDown(int x);
    bool closeAllowed() const;

    // Controller events.
    bool HidCtlEnumerate(const hid::EnumeratedDevice& device);
    void HidCtlDeviceChange();
    void HidCtlDeviceData(hid::HidDevice* device, const QByteArray& data);
    void HidCtlRemoval(hid::HidDevice* device);

    // Checks the time-outs and pauses of a running scan or join.
    void tick();

    // State for the window.
    Buttons buttons() const;
    int progress() const { return progress_; }
    const QString& message() const { return message_; }
    bool handCursor() const { return handCursor_; }
    Phase phase() const { return phase_; }
    JoinStep joinStep() const { return joinStep_; }
    bool scanDone() const { return scanDone_; }
    bool stopRequested() const { return stopTag_ == 1; }
    int scanParameter() const { return scanParameter_; }
    int scanChannel() const { return scanChannel_; }
    std::uint32_t messageTick() const { return messageTick_; }
    const ProtocolState& protocol() const { return state_; }
    const CommandReport& commandReport() const { return command_; }
    hid::HidDevice* currentDevice() const { return currentDevice_; }
    bool statusPollActive() const { return Timer2.isActive(); }
    ChannelMapModel mapModel() const { return BuildChannelMap(state_, scanDone_); }

signals:
    void stateChanged();      // buttons, progress, message, cursor
    void clearChannelMap();   // a scan begins: the map is drawn afresh
    void drawChannelMap();    // draw the cells and the marker over the bitmap
    void redrawChannelMap();  // fill black, then draw

private:
    bool devicePresent() const;
    template <typename Build> bool send(Build build);
    void setStatusPoll(bool on);
    void runScanFrom(int channel);
    bool completeChannel(int channel);  // false when the scan ended
    void endScan();
    void finishJoin(bool success);
    void updatePump();
    void setMessage(const QString& text);

    hid::HidController& hid_;
    ProtocolState state_;
    CommandReport command_;
    int scanParameter_;
    QTimer Timer2;  // status poll
    QTimer pump_;   // time-outs of the sequences
    bool timers_ = false;

    Buttons nominal_;  // enabling as the events set it; buttons() masks it during a sequence
    Phase phase_ = Phase::Idle;
    JoinStep joinStep_ = JoinStep::None;
    std::uint32_t stepStart_ = 0;
    bool waitingForChannel_ = false;
    int scanChannel_ = 0;
    int stopTag_ = 0;
    bool scanDone_ = false;
    int progress_ = 0;
    QString message_;
    std::uint32_t messageTick_ = 0;
    bool handCursor_ = false;
    hid::HidDevice* currentDevice_ = nullptr;
};

}  // namespace t6::rftool
