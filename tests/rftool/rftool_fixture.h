#pragma once
// A radio session on the simulated radio device with a fake clock. Nothing
// runs on timers: pump() delivers pending input reports and lets the session
// check its time-outs, advance() moves the clock first.
#include <gtest/gtest.h>

#include <memory>

#include "platform/common/tick_count.h"
#include "platform/hid/hid_controller.h"
#include "platform/hid/radio_simulator.h"
#include "rftool/radio_session.h"

namespace t6test {

class RadioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        t6::SetTickSource([this] { return now; });
        radio = std::make_shared<t6::hid::SimulatedRadio>();
        radio->moduleSerial = std::array<std::uint8_t, 8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        auto b = std::make_unique<t6::hid::SimulatedHidBackend>();
        backend = b.get();
        hid = std::make_unique<t6::hid::HidController>(std::move(b));
    }
    void TearDown() override { t6::SetTickSource({}); }

    void makeSession(int scanParameter = 8)
    {
        ownSession = std::make_unique<t6::rftool::RadioSession>(*hid, scanParameter);
        session = ownSession.get();
        session->start(false);
    }

    // Plugs the radio and lets the tool take it.
    QByteArray plugRadio()
    {
        const QByteArray path = backend->plug(radio);
        hid->checkDevices();
        return path;
    }

    void pump()
    {
        // The simulator answers at once; a few rounds let sent commands be
        // answered and the answers trigger the next command.
        for (int i = 0; i < 3; ++i) {
            hid->pollInput();
            session->tick();
        }
    }
    void advance(std::uint32_t ms)
    {
        now += ms;
        pump();
    }
    // Runs a scan until it ends, answering channel by channel.
    void runScanToEnd()
    {
        session->Button11111Click();
        for (int guard = 0; guard < 2000 && session->phase() == t6::rftool::RadioSession::Phase::Scanning; ++guard)
            advance(10);
    }

    std::uint32_t now = 1000000;
    std::shared_ptr<t6::hid::SimulatedRadio> radio;
    t6::hid::SimulatedHidBackend* backend = nullptr;
    std::unique_ptr<t6::hid::HidController> hid;
    std::unique_ptr<t6::rftool::RadioSession> ownSession;
    t6::rftool::RadioSession* session = nullptr;  // the window's own in widget tests
};

}  // namespace t6test
