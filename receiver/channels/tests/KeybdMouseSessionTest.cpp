// The keyboard and mouse session against the sender simulator's keyboard-and-mouse peer over
// TLS: the capability probe against newer and older senders, which calls travel one-way or
// two-way, held input released at once, mouse sync, and silence after a failed call.

#include "receiver/channels/tests/ChannelFixture.h"

#include "utilities/Log/testing/LogCapture.h"

#include <algorithm>

namespace Receiver {
namespace Testing {
namespace {

using namespace OrvKeybdMouse;
using Utilities::Testing::LogCapture;

InputEventPtr mouse(InputEvent::EventType type, MouseButton button, int x, int y)
{
    return std::make_shared<InputEvent>(type, button, x, y, 0);
}

struct ProbeRow {
    const char* name;
    KeyboardMouseOptions options;
    std::set<std::string> dropped;
    bool tabletSetting;
    // Expected:
    bool twowayMouse;
    int mapMode;
    int tabletSupport;
    bool extendedMouse;
    const char* logged;
};

KeyboardMouseOptions options(bool onewayMouse, bool extended, bool direct, bool tablet,
                             const std::string& answer = TabletSupported)
{
    KeyboardMouseOptions made;
    made.onewayMouseMove = onewayMouse;
    made.extendedMouse = extended;
    made.directKeys = direct;
    made.tablet = tablet;
    made.tabletAnswer = answer;
    return made;
}

class ConnectProbeTest : public ChannelFixture, public ::testing::WithParamInterface<ProbeRow> {};

TEST_P(ConnectProbeTest, FindsWhatTheSenderOffers)
{
    const ProbeRow& row = GetParam();
    set("IsQtWacomInjectionEnabled", row.tabletSetting ? "1" : "0");
    m_simulator->dropOperations(row.dropped);
    LogCapture log(Utilities::Log::DEBUG);
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(row.options, &peer);

    EXPECT_EQ(session->getKeyboardMapMode(), row.mapMode);
    EXPECT_EQ(session->getTabletSupport(), row.tabletSupport);
    EXPECT_TRUE(log.anyLineHolds(row.logged)) << ::testing::PrintToString(log.lines());

    // Keys travel one-way always; mouse moves as the probe decided.
    session->handleInputEvent(mouse(InputEvent::MouseMove, NoButton, 10, 20));
    session->setNumLockState(true);
    ASSERT_TRUE(peer->input().waitForCount(2));
    for (const SenderSimulator::InputCall& call : peer->input().calls()) {
        const bool isMouse = call.text.rfind("handleMouseEvent", 0) == 0;
        EXPECT_EQ(call.twoway, isMouse && row.twowayMouse) << call.text;
    }
    // The extended mouse facet carries extra buttons when the sender has it.
    session->handleExtendedMouseEvent(std::make_shared<InputEvent>(InputEvent::ExtendedMousePress, XButton2, 1, 2, 0));
    session->setScrollLockState(false);
    ASSERT_TRUE(peer->input().waitForCount(row.extendedMouse ? 4 : 3));
    const auto texts = peer->input().sortedTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "handleExtendedMouseEvent(0,1,2,1)"), row.extendedMouse ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ConnectProbeTest,
    ::testing::Values(ProbeRow{"current",
                               options(true, true, true, true),
                               {},
                               true,
                               false,
                               MapDirect,
                               2,
                               true,
                               "Sender OS supports tablet input: 1"},
                      ProbeRow{"twowayMouseOnly",
                               options(false, true, true, true),
                               {},
                               true,
                               true,
                               MapDirect,
                               2,
                               true,
                               "Using twoway mouse invocations (unsupported)"},
                      ProbeRow{"noFacets",
                               options(true, false, false, false),
                               {},
                               true,
                               false,
                               MapLegacy,
                               0,
                               false,
                               "Sender does not support tablet input (no tablet service)"},
                      ProbeRow{"noDirectKeys",
                               options(true, true, false, true),
                               {},
                               true,
                               false,
                               MapLegacy,
                               2,
                               true,
                               "Sender supports direct key input = FALSE"},
                      ProbeRow{"tabletWithoutOsSupport",
                               options(true, true, true, true, TabletNoOSSupport),
                               {},
                               true,
                               false,
                               MapDirect,
                               1,
                               true,
                               "Sender OS supports tablet input: 0"},
                      ProbeRow{"tabletSettingOff",
                               options(true, true, true, true),
                               {},
                               false,
                               false,
                               MapDirect,
                               0,
                               true,
                               "IsQtWacomInjectionEnabled = 0, using mouse compatibility mode"},
                      // An older sender without the oneway question: two-way mouse and no facet probed.
                      ProbeRow{"olderSender",
                               options(true, true, true, true),
                               {"isOnewayMouseMoveSupported"},
                               true,
                               true,
                               -1,
                               0,
                               false,
                               "Using twoway mouse invocations (unavailable)"},
                      // The tablet facet without its question: what was found stays, the mouse goes two-way.
                      ProbeRow{"tabletQuestionMissing",
                               options(true, true, true, true),
                               {"isTabletInputInjectionSupported"},
                               true,
                               true,
                               MapDirect,
                               1,
                               true,
                               "Using twoway mouse invocations (unavailable)"}),
    [](const auto& info) { return std::string(info.param.name); });

class KeybdMouseSessionTest : public ChannelFixture {};

TEST_F(KeybdMouseSessionTest, KeyboardMapModeIsLoggedOncePerChange)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(true, true, false, true), &peer);
    LogCapture log(Utilities::Log::INFO);
    session->setKeyboardMapMode(MapDirect);
    session->setKeyboardMapMode(MapDirect);
    EXPECT_EQ(session->getKeyboardMapMode(), MapDirect);
    const auto lines = log.linesWith("Keyboard mode set to ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Keyboard mode set to Map Legacy  (sender doesn't support direct keyboard interface)"),
              std::string::npos)
        << lines[0];
}

TEST_F(KeybdMouseSessionTest, ReleaseAllSendsTheUpOfEveryHeldKeyAndButtonOverItsPath)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(true, true, true, true), &peer);
    // A (direct path), Shift (legacy path: a key value, sent by code), a mouse button, an extra
    // button pressed twice.
    session->handleInputEvent(std::make_shared<InputEvent>(InputEvent::KeyDown, NoKeyValue, 0UL, 0, false));
    session->setKeyboardMapMode(MapLegacy);
    session->handleInputEvent(std::make_shared<InputEvent>(InputEvent::KeyDown, LeftShift, 0UL, 56, false));
    session->handleInputEvent(mouse(InputEvent::MousePress, RightButton, 70000, -5));
    session->handleExtendedMouseEvent(std::make_shared<InputEvent>(InputEvent::ExtendedMousePress, XButton1, 0, 0, 0));
    session->handleExtendedMouseEvent(std::make_shared<InputEvent>(InputEvent::ExtendedMousePress, XButton1, 0, 0, 0));
    ASSERT_TRUE(peer->input().waitForCount(5));
    EXPECT_TRUE(session->isKeyDown(27));
    EXPECT_TRUE(session->isKeyDown(LeftShift));
    peer->input().clear();

    session->releaseAllKeys();
    session->releaseAllMouseButtons();
    ASSERT_TRUE(peer->input().waitForCount(4));
    // The mouse button is released where the last event was, in 16 bits (70000 -> 4464).
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleDirectKeyInput(1,2,27,false)", "handleExtendedMouseEvent(1,4464,-5,0)",
                                        "handleKeyEvent(1,0,5,false)", "handleMouseEvent(1,4464,-5,2)"}));
    EXPECT_TRUE(session->pressedKeys().empty());
    EXPECT_TRUE(session->pressedMouseButtons().empty());
    EXPECT_TRUE(session->pressedExtendedButtons().empty());
}

TEST_F(KeybdMouseSessionTest, SpecialKeySequenceReleasesHeldKeys)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(true, true, true, true), &peer);
    session->handleInputEvent(std::make_shared<InputEvent>(InputEvent::KeyDown, NoKeyValue, 0UL, 0, false));
    EXPECT_TRUE(session->handleInputEvent(std::make_shared<InputEvent>(InputEvent::SpecialKeySequence)));
    ASSERT_TRUE(peer->input().waitForCount(2));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleDirectKeyInput(0,2,27,false)", "handleDirectKeyInput(1,2,27,false)"}));
    for (const auto type :
         {InputEvent::ExtendedMousePress, InputEvent::ExtendedMouseRelease, InputEvent::HorizontalWheel}) {
        EXPECT_TRUE(session->handleInputEvent(std::make_shared<InputEvent>(type))) << "handled, never sent";
    }
    for (const auto type : {InputEvent::Touch, InputEvent::NoEvent}) {
        EXPECT_FALSE(session->handleInputEvent(std::make_shared<InputEvent>(type)));
    }
}

TEST_F(KeybdMouseSessionTest, MouseSyncAndSyncPulses)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(true, true, true, true), &peer);
    EXPECT_TRUE(session->setMouseSync(true));
    EXPECT_TRUE(session->getMouseSyncEnabled());
    session->handleInputEvent(mouse(InputEvent::MouseMove, NoButton, 5, 6));
    session->syncMouse(-32769, 40);
    session->handleInputEvent(mouse(InputEvent::DragMove, NoButton, 7, 8));
    ASSERT_TRUE(peer->input().waitForCount(4));
    const auto calls = peer->input().calls();
    EXPECT_EQ(calls[0].text, "setMouseSync(true)");
    EXPECT_TRUE(calls[0].twoway);
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleMouseEvent(2,5,6,3)", "handleMouseEvent(3,32767,40,3)",
                                        "handleMouseEvent(4,7,8,3)", "setMouseSync(true)"}));
    EXPECT_FALSE(session->setMouseSync(false));
}

TEST_F(KeybdMouseSessionTest, SenderWithoutMouseSnapKeepsTheChannel)
{
    m_simulator->dropOperations({"setMouseSync"});
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(true, true, true, true), &peer);
    LogCapture log(Utilities::Log::DEBUG);
    EXPECT_FALSE(session->setMouseSync(true));
    EXPECT_TRUE(log.anyLineHolds("Sender does not support mouse snap"));
    EXPECT_TRUE(session->isConnectionAlive());
    session->handleInputEvent(mouse(InputEvent::MouseMove, NoButton, 1, 1));
    EXPECT_TRUE(peer->input().waitForCount(1));
}

TEST_F(KeybdMouseSessionTest, AFailedCallSilencesEverySender)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(false, true, true, true), &peer);
    peer->failWith("handleMouseEvent", [] { throw Ice::SocketException(__FILE__, __LINE__, 104); });
    LogCapture log(Utilities::Log::ERROR);
    session->handleInputEvent(mouse(InputEvent::MousePress, LeftButton, 1, 1));
    EXPECT_FALSE(session->isConnectionAlive());
    EXPECT_EQ(log.lines().size(), 1u) << "one ERROR line for the failed call";
    EXPECT_TRUE(session->pressedMouseButtons().empty()) << "a failed press is not held";
    peer->input().clear();
    log.clear();

    session->handleInputEvent(mouse(InputEvent::MouseMove, NoButton, 2, 2));
    session->handleInputEvent(std::make_shared<InputEvent>(InputEvent::KeyDown, Escape, 0UL, 53, false));
    session->handleExtendedMouseEvent(std::make_shared<InputEvent>(InputEvent::ExtendedMousePress, XButton1, 0, 0, 0));
    session->handleHorizontalWheelMsg(std::make_shared<InputEvent>(InputEvent::HorizontalWheel, NoButton, 0, 0, 120));
    session->setCapsLockState(true);
    session->syncMouse(1, 1);
    session->sendCtrlAltDel();
    EXPECT_FALSE(session->setMouseSync(true));
    // A two-way call to the peer after the skipped ones, so that one sent by mistake would
    // most likely have been recorded by the time it is answered.
    KeybdMouseSessionIceIntfPrx::uncheckedCast(toSimulator(m_lastPeerProxy))->isRelativeMouseMoveSupported();
    EXPECT_TRUE(log.lines().empty()) << "a silent channel writes nothing";
    EXPECT_TRUE(peer->input().calls().empty());
}

TEST_F(KeybdMouseSessionTest, HorizontalWheelIsNegatedAndFallsBackToTheWheel)
{
    KeyboardMousePeer* withFacet = nullptr;
    KeyboardMousePeer* without = nullptr;
    const auto extended = connect(options(true, true, true, true), &withFacet);
    const auto plain = connect(options(true, false, true, true), &without);
    const auto wheel = std::make_shared<InputEvent>(InputEvent::HorizontalWheel, NoButton, 3, 4, 120);
    extended->handleHorizontalWheelMsg(wheel);
    plain->handleHorizontalWheelMsg(wheel);
    plain->handleExtendedMouseEvent(std::make_shared<InputEvent>(InputEvent::ExtendedMousePress, XButton1, 0, 0, 0));
    ASSERT_TRUE(withFacet->input().waitForCount(1));
    ASSERT_TRUE(without->input().waitForCount(1));
    EXPECT_EQ(withFacet->input().calls().at(0).text, "handleHorizontalWheelEvent(3,4,-120)");
    EXPECT_EQ(without->input().calls().at(0).text, "handleWheelEvent(3,4,-120)");
    EXPECT_TRUE(plain->pressedExtendedButtons().empty());
}

TEST_F(KeybdMouseSessionTest, TabletEventsGoThroughTheTabletFacet)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(options(true, true, true, true), &peer);
    auto tablet = std::make_shared<InputEvent>(InputEvent::TabletPress, InputEvent::Eraser, 0x0F, 1, 2, -1, 30, 0.5f,
                                               static_cast<short>(45));
    tablet->hiResX = 1.5f;
    tablet->hiResY = 2.25f;
    EXPECT_TRUE(session->handleInputEvent(tablet));
    ASSERT_TRUE(peer->input().waitForCount(1));
    const auto texts = peer->input().sortedTexts();
    EXPECT_EQ(texts.at(0), "handleTabletInput(1,2,7,1.5,2.25,0.5,255,30,45)");
}

} // namespace
} // namespace Testing
} // namespace Receiver
