// A connect's channels, mouse sync and settings against a sender that holds or delays its answers: the UI
// thread goes on answering, a Disconnect meanwhile ends within its bound and leaves the session
// without the channel the sender answers late, and a sender that is only slow gets every channel
// in the connect's order.
#include "ChannelFixture.h"

#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"

#include "receiver/connection/EmbeddedUtilities.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace DirectorTesting;

// The sender's create operations in the order a connect asks for them (every channel switched on).
const std::vector<std::string> kCreations = {"createVirtualAudioDevice", "createPhysicalMicDevice",
                                             "createKeybdMouseDevice", "createPenDevice", "createClipboardDevice"};

// The longest the UI thread may go without handling its events while the sender keeps it waiting.
constexpr qint64 kAnswerMs = 1000;

// Holds one dispatch of the simulator until released (or until a bound, so that a receiver that
// waits for it on the UI thread is freed again and the case fails instead of hanging).
class Hold {
public:
    explicit Hold(const std::string& operation)
    {
        SenderSimulator::Peer::holdNext(operation, [this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_reached = true;
            m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_released; });
        });
    }
    ~Hold() { release(); }
    bool reached() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
};

// The longest pause between the UI thread's turns from start on: a timer on it ticks every 20 ms.
class UiPulse {
public:
    UiPulse()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestPauseMs()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

class ConnectWithoutWaitingTest : public ChannelFixture {
protected:
    void SetUp() override
    {
        ChannelFixture::SetUp();
        for (const auto& setting : kAllOn) {
            set(setting.first, setting.second);
        }
    }

    std::vector<std::string> creationsAsked() const
    {
        std::vector<std::string> asked;
        for (const std::string& call : m_simulator->factory().calls()) {
            if (std::find(kCreations.begin(), kCreations.end(), call) != kCreations.end()) {
                asked.push_back(call);
            }
        }
        return asked;
    }
};

struct HeldCase {
    const char* name;
    const char* operation;
    // Whether the connect's last steps (the control panel's) wait for the held answer: the
    // channels' do, the mouse sync's and the settings' do not.
    bool panelWaits;
    // Whether the Disconnect comes while the answer is still held. A setting's call goes over the
    // sender's main connection, whose graceful close at the session's end still waits for the
    // questions queued behind the held one: those rows disconnect once the sender answered.
    bool heldAtTheEnd = true;
};

class HeldSenderCallTest : public ConnectWithoutWaitingTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldSenderCallTest, TheUiThreadAnswersAndADisconnectLeavesNoLateChannel)
{
    Receiver::ReceiverSession& session = pairedSession(true);
    Hold hold(GetParam().operation);
    UiPulse pulse;
    session.connected({320, 200});
    ASSERT_TRUE(serveUntil([&] { return hold.reached(); }, 10000));
    // The person keeps being answered while the sender keeps the connect waiting.
    serveUntil([] { return false; }, 300);
    EXPECT_LT(pulse.longestPauseMs(), kAnswerMs);
    EXPECT_EQ(m_director->controlPanel()->isConnected(), !GetParam().panelWaits);
    if (!GetParam().heldAtTheEnd) {
        hold.release();
        serveUntil([] { return false; }, 300);
    }

    QElapsedTimer disconnecting;
    disconnecting.start();
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    // The courtesy the context's close gets, and the tear-down's own work besides.
    EXPECT_LT(disconnecting.elapsed(), kAnswerMs);
    hold.release();
    serveUntil([] { return false; }, 300);
    EXPECT_LT(pulse.longestPauseMs(), kAnswerMs);

    // What the sender answers after the end makes no channel of the ended session.
    const auto noop = [](auto&) {};
    EXPECT_EQ(session.getKeybdMouseSession(), nullptr);
    EXPECT_EQ(session.getPenSession(), nullptr);
    EXPECT_FALSE(session.withMicSession(noop));
    EXPECT_FALSE(session.withClipboardSession(noop));
    // The panel shows the end once the session's end has come round the event loop, which a loaded
    // machine may deliver after the pause above; it must come within the bound of an answer.
    serveUntil([&] { return !m_director->controlPanel()->isConnected(); }, kAnswerMs);
    EXPECT_FALSE(m_director->controlPanel()->isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, HeldSenderCallTest,
    ::testing::Values(HeldCase{"audio", "createVirtualAudioDevice", true},
                      HeldCase{"mic", "createPhysicalMicDevice", true},
                      HeldCase{"keyboardMouse", "createKeybdMouseDevice", true},
                      HeldCase{"pen", "createPenDevice", true}, HeldCase{"clipboard", "createClipboardDevice", true},
                      HeldCase{"mouseSync", "setMouseSync", false},
                      // The settings the connect applies anew (the desired bandwidth only in its own mode).
                      HeldCase{"experienceMode", "setExperienceMode", false, false},
                      HeldCase{"minimumImageQuality", "setMinimumImageQuality", false, false},
                      HeldCase{"minimumUpdateRate", "setMinimumUpdateRate", false, false},
                      HeldCase{"qualityBoost", "setQualityBoost", false, false}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

// The session goes (as an automation Destroy takes it) while the sender holds a creation: its end
// does not wait for the answer, and the answer finds nothing of it.
TEST_F(ConnectWithoutWaitingTest, ASessionDestroyedWhileItsChannelIsMadeEndsAtOnce)
{
    Receiver::ReceiverSession& session = pairedSession(true);
    Hold hold("createKeybdMouseDevice");
    UiPulse pulse;
    session.connected({320, 200});
    ASSERT_TRUE(serveUntil([&] { return hold.reached(); }, 10000));

    QElapsedTimer destroying;
    destroying.start();
    m_director->deactivateSession(session);
    delete &session;
    EXPECT_LT(destroying.elapsed(), kAnswerMs);
    hold.release();
    serveUntil([] { return false; }, 300);
    EXPECT_LT(pulse.longestPauseMs(), kAnswerMs);
    EXPECT_FALSE(m_director->controlPanel()->isConnected());
}

// A sender that answers every creation late still gets them all, one after another in the
// connect's order, and the mouse sync after the last; the UI thread is not held meanwhile.
TEST_F(ConnectWithoutWaitingTest, ASlowSenderGetsEveryChannelInOrder)
{
    for (const std::string& creation : kCreations) {
        m_simulator->factory().delay(creation, std::chrono::milliseconds(300));
    }
    Receiver::ReceiverSession& session = pairedSession(true);
    UiPulse pulse;
    session.connected({320, 200});
    ASSERT_TRUE(serveUntil([this] { return m_director->controlPanel()->isConnected(); }));
    EXPECT_LT(pulse.longestPauseMs(), kAnswerMs);

    EXPECT_EQ(creationsAsked(), kCreations);
    const auto noop = [](auto&) {};
    EXPECT_TRUE(session.withAudioSession(noop));
    EXPECT_TRUE(session.withMicSession(noop));
    EXPECT_NE(session.getKeybdMouseSession(), nullptr);
    EXPECT_NE(session.getPenSession(), nullptr);
    EXPECT_TRUE(session.withClipboardSession(noop));
    // Each creation was asked only once the one before had been answered.
    const auto& factory = m_simulator->factory();
    for (std::size_t i = 1; i < kCreations.size(); ++i) {
        const auto before = factory.callTimes(kCreations[i - 1]);
        const auto after = factory.callTimes(kCreations[i]);
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_GE(after[0] - before[0], std::chrono::milliseconds(300)) << kCreations[i];
    }
    auto* keyboard = peerOf<SenderSimulator::KeyboardMousePeer>(*m_simulator);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->waitForCall("setMouseSync"));
    EXPECT_GE(keyboard->callTimes("setMouseSync")[0], factory.callTimes("createClipboardDevice")[0]);
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

} // namespace
