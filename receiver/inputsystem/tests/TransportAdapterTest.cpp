// The transport adapter against a real keyboard and mouse session paired with the sender
// simulator over TLS: what each call sends, the null-handle failures before the session connects,
// and the release of held input asked for from the connection-status thread, which runs on the
// thread that sends input. Built with TELVANE_TSAN, the concurrent case runs under
// ThreadSanitizer.

#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"

#include "receiver/channels/tests/ChannelFixture.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

namespace Receiver {
namespace Testing {
namespace {

using namespace OrvKeybdMouse;

InputEventPtr keyA(InputEvent::EventType type)
{
    return std::make_shared<InputEvent>(type, NoKeyValue, 0UL, 0U, false);
}

KeyboardMouseOptions directKeys()
{
    KeyboardMouseOptions options;
    options.directKeys = true;
    return options;
}

class TransportAdapterTest : public ChannelFixture {
protected:
    InputSystemToIceTransportAdapter adapter;
};

TEST_F(TransportAdapterTest, InputCallsNeedTheKeyboardMouseSession)
{
    EXPECT_THROW(adapter.handleInputEvent(keyA(InputEvent::KeyDown)), IceUtil::NullHandleException);
    EXPECT_THROW(adapter.releaseAllActiveInput(), IceUtil::NullHandleException);
    EXPECT_THROW(adapter.sendCtrlAltDel(), IceUtil::NullHandleException);
    EXPECT_THROW(adapter.updateToggleState(), IceUtil::NullHandleException);
    EXPECT_THROW(adapter.syncMouse(1, 2), IceUtil::NullHandleException);
    // Pen input does not travel this way, session or not.
    adapter.sendPenEvent(nullptr);
}

TEST_F(TransportAdapterTest, ToggleStateSendsCapsLockAndScrollLockOnly)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(directKeys(), &peer);
    adapter.setKeyboardMouseSession(session);
    adapter.setKeyboardMouseSession(session);
    EXPECT_EQ(adapter.getKeyboardMouseSession().get(), session.get());
    adapter.updateToggleState();
    ASSERT_TRUE(peer->input().waitForCount(2));
    // A two-way call after them, so that a Num Lock call would have arrived too.
    EXPECT_TRUE(session->setMouseSync(true));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"setCapsLockState(false)", "setMouseSync(true)", "setScrollLockState(false)"}));
}

TEST_F(TransportAdapterTest, ReleaseFromAnotherThreadRunsOnTheSendingThread)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(directKeys(), &peer);
    adapter.setKeyboardMouseSession(session);
    EXPECT_TRUE(adapter.handleInputEvent(keyA(InputEvent::KeyDown)));
    ASSERT_EQ(session->pressedKeys().size(), 1u);

    std::thread warning([this] { adapter.releaseAllActiveInput(); });
    warning.join();
    // Nothing was touched from the other thread.
    EXPECT_EQ(session->pressedKeys().size(), 1u);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(session->pressedKeys().empty());
    ASSERT_TRUE(peer->input().waitForCount(2));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleDirectKeyInput(0,2,27,false)", "handleDirectKeyInput(1,2,27,false)"}));
}

TEST_F(TransportAdapterTest, WarningsWhileKeysAreTypedLeaveNothingHeld)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(directKeys(), &peer);
    adapter.setKeyboardMouseSession(session);
    constexpr int ROUNDS = 50;
    std::atomic<int> warnings{0};
    std::thread connectionStatus([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            adapter.releaseAllActiveInput();
            ++warnings;
        }
    });
    for (int i = 0; i < ROUNDS; ++i) {
        adapter.handleInputEvent(keyA(InputEvent::KeyDown));
        QCoreApplication::sendPostedEvents();
    }
    connectionStatus.join();
    // A last warning after the last press.
    std::thread last([this] { adapter.releaseAllActiveInput(); });
    last.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(warnings.load(), ROUNDS);
    EXPECT_TRUE(session->pressedKeys().empty());
    // Every press arrived, and at least the last release (the pool may deliver them in any order).
    EXPECT_TRUE(peer->input().waitForText("handleDirectKeyInput(0,2,27,false)", ROUNDS));
    EXPECT_TRUE(peer->input().waitForText("handleDirectKeyInput(1,2,27,false)", 1));
    const auto texts = peer->input().sortedTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "handleDirectKeyInput(0,2,27,false)"), ROUNDS);
}

// A release handed to the sending thread for an adapter destroyed before that thread gets to it
// is dropped: it never runs on the freed adapter, and the keys stay held until a live adapter's
// release, handed over the same way, lets them go.
TEST_F(TransportAdapterTest, ReleasePostedAfterTheAdapterIsGoneIsDropped)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(directKeys(), &peer);
    auto doomed = std::make_unique<InputSystemToIceTransportAdapter>();
    doomed->setKeyboardMouseSession(session);
    EXPECT_TRUE(doomed->handleInputEvent(keyA(InputEvent::KeyDown)));
    std::thread warning([&] { doomed->releaseAllActiveInput(); });
    warning.join();
    doomed.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(session->pressedKeys().size(), 1u) << "the dropped release ran";

    adapter.setKeyboardMouseSession(session);
    std::thread live([this] { adapter.releaseAllActiveInput(); });
    live.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(session->pressedKeys().empty());
    ASSERT_TRUE(peer->input().waitForCount(2));
    // A two-way call after them, so that a second release would have arrived too.
    EXPECT_TRUE(session->setMouseSync(true));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleDirectKeyInput(0,2,27,false)", "handleDirectKeyInput(1,2,27,false)",
                                        "setMouseSync(true)"}));
}

} // namespace
} // namespace Testing
} // namespace Receiver
