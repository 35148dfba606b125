// The platform session's two key paths against the simulator's peer: keys by remote index over
// the direct-key facet (with the ISO swap and the Caps Lock resync), and by key value or layout
// character over the channel (toggle keys, the keypad, dead keys, a missing layout), and
// Ctrl-Alt-Del.

#include "receiver/channels/tests/ChannelFixture.h"

#include "utilities/Log/testing/LogCapture.h"

namespace Receiver {
namespace Testing {
namespace {

using namespace OrvKeybdMouse;
using Utilities::Testing::LogCapture;
using Layout = Platform::IKeyboardLayout::PhysicalLayout;

InputEventPtr key(InputEvent::EventType type, KeyValues value, unsigned native)
{
    return std::make_shared<InputEvent>(type, value, 0UL, native, false);
}

KeyboardMouseOptions withDirectKeys(bool direct)
{
    KeyboardMouseOptions options;
    options.directKeys = direct;
    return options;
}

// One key press and release; the calls the sender sees, sorted.
struct KeyRow {
    const char* name;
    bool direct;
    Layout layout;
    KeyValues value;
    unsigned native;
    std::vector<std::string> sent;
};

class KeyPathTest : public ChannelFixture, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(KeyPathTest, SendsWhatThePathGives)
{
    const KeyRow& row = GetParam();
    m_layout->m_physical = row.layout;
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(withDirectKeys(row.direct), &peer);
    session->handleInputEvent(key(InputEvent::KeyDown, row.value, row.native));
    session->handleInputEvent(key(InputEvent::KeyUp, row.value, row.native));
    ASSERT_TRUE(peer->input().waitForCount(row.sent.size()));
    // A two-way call after them, so that an extra call would have arrived too.
    EXPECT_TRUE(session->setMouseSync(true));
    auto sent = row.sent;
    sent.push_back("setMouseSync(true)");
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(peer->input().sortedTexts(), sent);
    EXPECT_TRUE(session->pressedKeys().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPathTest,
    ::testing::Values(KeyRow{"directA",
                             true,
                             Layout::Ansi,
                             NoKeyValue,
                             0,
                             {"handleDirectKeyInput(0,2,27,false)", "handleDirectKeyInput(1,2,27,false)"}},
                      KeyRow{"directIsoSwapsGrave",
                             true,
                             Layout::Iso,
                             NoKeyValue,
                             50,
                             {"handleDirectKeyInput(0,2,101,false)", "handleDirectKeyInput(1,2,101,false)"}},
                      KeyRow{"directIsoSwapsSection",
                             true,
                             Layout::Iso,
                             NoKeyValue,
                             10,
                             {"handleDirectKeyInput(0,2,95,false)", "handleDirectKeyInput(1,2,95,false)"}},
                      KeyRow{"directAnsiKeepsGrave",
                             true,
                             Layout::Ansi,
                             NoKeyValue,
                             50,
                             {"handleDirectKeyInput(0,2,95,false)", "handleDirectKeyInput(1,2,95,false)"}},
                      KeyRow{"directIsoLeavesOtherKeys",
                             true,
                             Layout::Iso,
                             NoKeyValue,
                             0,
                             {"handleDirectKeyInput(0,2,27,false)", "handleDirectKeyInput(1,2,27,false)"}},
                      KeyRow{"directKeypadEquals",
                             true,
                             Layout::Ansi,
                             NoKeyValue,
                             81,
                             {"handleDirectKeyInput(0,2,107,false)", "handleDirectKeyInput(1,2,107,false)"}},
                      // A key the map lacks (the fn key's code) reverts to the legacy path.
                      KeyRow{"directUnmappedEscape",
                             true,
                             Layout::Ansi,
                             Escape,
                             63,
                             {"handleKeyEvent(0,0,16,false)", "handleKeyEvent(1,0,16,false)"}},
                      KeyRow{"directCapsLockSendsItsIndex",
                             true,
                             Layout::Ansi,
                             CapsLock,
                             57,
                             {"handleDirectKeyInput(0,2,108,false)", "handleDirectKeyInput(1,2,108,false)"}},
                      KeyRow{"legacyCharacter",
                             false,
                             Layout::Ansi,
                             NoKeyValue,
                             0,
                             {"handleKeyEvent(0,1,97,false)", "handleKeyEvent(1,1,97,false)"}},
                      KeyRow{"legacyKeyValue",
                             false,
                             Layout::Ansi,
                             LeftShift,
                             56,
                             {"handleKeyEvent(0,0,5,false)", "handleKeyEvent(1,0,5,false)"}},
                      KeyRow{"legacyCapsLockSendsTheLockState",
                             false,
                             Layout::Ansi,
                             CapsLock,
                             57,
                             {"setCapsLockState(false)", "setCapsLockState(false)"}},
                      KeyRow{"legacyKeypadClearSendsNumLock",
                             false,
                             Layout::Ansi,
                             NumLock,
                             71,
                             {"setNumLockState(true)", "setNumLockState(true)"}},
                      KeyRow{"legacyKeypadDigit",
                             false,
                             Layout::Ansi,
                             static_cast<KeyValues>(65),
                             83,
                             {"handleKeyEvent(0,0,65,true)", "handleKeyEvent(1,0,65,true)", "setNumLockState(true)",
                              "setNumLockState(true)"}},
                      KeyRow{"legacyKeypadEquals",
                             false,
                             Layout::Ansi,
                             NoKeyValue,
                             81,
                             {"handleKeyEvent(0,1,61,true)", "handleKeyEvent(1,1,61,true)"}},
                      // A key whose layout gives no character (a dead key) goes as character 0.
                      KeyRow{"legacyDeadKey",
                             false,
                             Layout::Ansi,
                             NoKeyValue,
                             24,
                             {"handleKeyEvent(0,1,0,false)", "handleKeyEvent(1,1,0,false)"}}),
    [](const auto& info) { return std::string(info.param.name); });

class MacKeyPathTest : public ChannelFixture {};

TEST_F(MacKeyPathTest, AMissingLayoutIsLoggedAndTheKeyNotSent)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(withDirectKeys(false), &peer);
    m_layout->m_missing = true;
    LogCapture log(Utilities::Log::ERROR);
    session->handleInputEvent(key(InputEvent::KeyDown, NoKeyValue, 0));
    EXPECT_TRUE(log.anyLineHolds("could not find a valid keyboard layout."));
    EXPECT_TRUE(log.anyLineHolds("Key translation appears to have failed\n\ttranslation data: event type=0 value "
                                 "type=0 key value=0 keypad=0\n\tevent data: type=7 keycode=0\nThis error may "
                                 "indicate an unsupported keyboard layout in use on the receiver"))
        << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(session->setMouseSync(true));
    EXPECT_EQ(peer->input().sortedTexts(), std::vector<std::string>{"setMouseSync(true)"});
}

TEST_F(MacKeyPathTest, CapsLockChangeIsResentBeforeTheNextDirectKey)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(withDirectKeys(true), &peer);
    m_layout->m_capsLock = true;
    session->handleInputEvent(key(InputEvent::KeyDown, CapsLock, 57));
    ASSERT_TRUE(peer->input().waitForCount(1));
    EXPECT_EQ(peer->input().calls().at(0).text, "handleDirectKeyInput(0,2,108,false)") << "a toggle key sends no state";
    session->handleInputEvent(key(InputEvent::KeyDown, NoKeyValue, 0));
    session->handleInputEvent(key(InputEvent::KeyUp, NoKeyValue, 0));
    ASSERT_TRUE(peer->input().waitForCount(4));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleDirectKeyInput(0,2,108,false)", "handleDirectKeyInput(0,2,27,false)",
                                        "handleDirectKeyInput(1,2,27,false)", "setCapsLockState(true)"}));
}

TEST_F(MacKeyPathTest, CtrlAltDelReleasesHeldKeysThenSendsTheNestedSequence)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(withDirectKeys(true), &peer);
    session->handleInputEvent(key(InputEvent::KeyDown, NoKeyValue, 0));
    ASSERT_TRUE(peer->input().waitForCount(1));
    peer->input().clear();
    session->sendCtrlAltDel();
    ASSERT_TRUE(peer->input().waitForCount(7));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleDirectKeyInput(0,2,16,false)", "handleDirectKeyInput(0,2,86,false)",
                                        "handleDirectKeyInput(0,2,88,false)", "handleDirectKeyInput(1,2,16,false)",
                                        "handleDirectKeyInput(1,2,27,false)", "handleDirectKeyInput(1,2,86,false)",
                                        "handleDirectKeyInput(1,2,88,false)"}));
    EXPECT_TRUE(session->pressedKeys().empty());
}

TEST_F(MacKeyPathTest, LegacyModeOverridesTheDirectFacet)
{
    KeyboardMousePeer* peer = nullptr;
    const auto session = connect(withDirectKeys(true), &peer);
    session->setKeyboardMapMode(MapLegacy);
    session->handleInputEvent(key(InputEvent::KeyDown, NoKeyValue, 0));
    ASSERT_TRUE(peer->input().waitForCount(1));
    EXPECT_EQ(peer->input().calls().at(0).text, "handleKeyEvent(0,1,97,false)");
}

TEST_F(MacKeyPathTest, XkbLayoutGivesTheLayoutsCharacter)
{
    const auto german = Platform::createNamedKeyboardLayout("pc105", "de", "");
    if (!german) {
        GTEST_SKIP() << "no xkbcommon keymap";
    }
    KeyboardMousePeer* peer = nullptr;
    const Ice::ObjectPrx local = m_simulator->addKeyboardMousePeer(withDirectKeys(false), &peer);
    const auto session = MacKeybdMouseReceiverSessionIce::create(m_communicator, m_adapter, german);
    m_sessions.push_back(session);
    session->connect(toSimulator(local), m_adapter, "", IceUtil::generateUUID(), "");
    // Mac key 16 is the key right of T: Z on a German layout; key 24 (the main equals key) is a
    // dead acute there, sent as character 0 so that the sender sees it.
    session->handleInputEvent(key(InputEvent::KeyDown, NoKeyValue, 16));
    session->handleInputEvent(key(InputEvent::KeyDown, NoKeyValue, 24));
    EXPECT_TRUE(session->setMouseSync(true));
    // The keys go one way and the peer's pool may dispatch them after the two-way call.
    ASSERT_TRUE(peer->input().waitForCount(3));
    EXPECT_EQ(peer->input().sortedTexts(),
              (std::vector<std::string>{"handleKeyEvent(0,1,0,false)", "handleKeyEvent(0,1,122,false)",
                                        "setMouseSync(true)"}));
}

} // namespace
} // namespace Testing
} // namespace Receiver
