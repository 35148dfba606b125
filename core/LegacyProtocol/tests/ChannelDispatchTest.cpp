// Every channel interface served by a recording servant of our own on 127.0.0.1 and called from a
// second communicator over tcp and over ssl, with certificates made for the run: each operation
// in the way the receiver calls it (oneway or twoway), the keyboard-and-mouse facets reached by
// facet casts, the clipboard's asynchronous reply answered from another thread, type ids,
// operation modes and operations a servant lacks.

#include "core/LegacyProtocol/Receiver/Services/testing/RecordingChannelServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace LegacyProtocol::Testing;
using namespace OrvKeybdMouse;
using Bytes = std::vector<Ice::Byte>;

const char* const kDirectFacet = "::OrvKeybdMouse::IDirectKeyInput";
const char* const kExtendedFacet = "::OrvKeybdMouse::ExtendedMouseFacet";
const char* const kTabletFacet = "::OrvKeybdMouse::ITabletInput";

Ice::CommunicatorPtr makeCommunicator(const TestPki::Credential& ca, const TestPki::Credential& identity)
{
    Ice::InitializationData init;
    init.properties = TestPki::tlsProperties(ca, &identity);
    init.properties->setProperty("Ice.Default.Timeout", "20000");
    return Ice::initialize(init);
}

// A sender-like server with one servant of each channel interface on a tcp and an ssl endpoint,
// and a client communicator of its own; made once for the whole run.
class ChannelEnvironment {
public:
    ChannelEnvironment()
    {
        m_ca = m_pki.makeCa("ca", "Test CA", TestPki::KeyType::EcP256);
        const auto server = m_pki.makeLeaf("server", m_ca, "sender.test", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256);
        const auto client =
            m_pki.makeLeaf("client", m_ca, "receiver.test", {"DNS:receiver.test"}, TestPki::KeyType::EcP256);
        m_server = makeCommunicator(m_ca, server);
        m_client = makeCommunicator(m_ca, client);
        m_adapter =
            m_server->createObjectAdapterWithEndpoints("Channels", "tcp -h 127.0.0.1 -p 0:ssl -h 127.0.0.1 -p 0");

        add("keybdMouse", "", new RecordingKeybdMouseSession());
        add("keybdMouse", kDirectFacet, new RecordingDirectKeyInput());
        add("keybdMouse", kExtendedFacet, new RecordingExtendedMouse());
        add("keybdMouse", kTabletFacet, new RecordingTabletInput());
        add("keybdMouseBare", "", new RecordingKeybdMouseSession(false));
        add("clipboard", "", new RecordingClipboardSession());
        add("clipboardProxy", "", new RecordingClipboardProxy());
        add("physicalAudio", "", new RecordingPhysicalAudio());
        add("virtualAudio", "", new RecordingVirtualAudio());
        add("pen", "", new RecordingPenSession());
        add("physicalUsb", "", new RecordingPhysicalUsb());
        add("virtualUsb", "", new RecordingVirtualUsb());
        add("smartcard", "", new RecordingSmartcardTransport());
        m_adapter->activate();
    }

    ~ChannelEnvironment()
    {
        m_client->destroy();
        m_server->destroy();
    }

    // The object as the client dials it over protocol ("tcp" or "ssl"), twoway, without facet.
    Ice::ObjectPrx proxy(const std::string& protocol, const std::string& name) const
    {
        for (const auto& endpoint : m_adapter->getEndpoints()) {
            const std::string text = endpoint->toString();
            if (text.compare(0, protocol.size() + 1, protocol + " ") == 0) {
                return m_client->stringToProxy(name + ":" + text);
            }
        }
        throw std::runtime_error("no " + protocol + " endpoint");
    }

    Recorder& recorder(const std::string& name, const std::string& facet = "") const
    {
        return *m_recorders.at(name + "/" + facet);
    }

    template <typename Servant> Servant& servant(const std::string& name) const
    {
        return dynamic_cast<Servant&>(recorder(name));
    }

    const Ice::CommunicatorPtr& client() const { return m_client; }

private:
    template <typename Servant> void add(const std::string& name, const std::string& facet, Servant* servant)
    {
        m_adapter->addFacet(servant, Ice::stringToIdentity(name), facet);
        m_recorders[name + "/" + facet] = servant;
    }

    TestPki m_pki;
    TestPki::Credential m_ca;
    Ice::CommunicatorPtr m_server;
    Ice::CommunicatorPtr m_client;
    Ice::ObjectAdapterPtr m_adapter;
    std::map<std::string, Recorder*> m_recorders;
};

std::unique_ptr<ChannelEnvironment> g_environment;

// Destroyed after the last test, before static destruction, where Ice must no longer run.
class ChannelEnvironmentCleanup : public ::testing::Environment {
public:
    void TearDown() override { g_environment.reset(); }
};

const auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new ChannelEnvironmentCleanup());

ChannelEnvironment& environment()
{
    if (!g_environment) {
        g_environment = std::make_unique<ChannelEnvironment>();
    }
    return *g_environment;
}

const std::vector<std::string> kProtocols{"tcp", "ssl"};

/* ---- every operation, as the receiver or a sender sends it ---- */

struct CallCase {
    const char* name;
    std::string object;
    std::string facet;
    // Calls through the object's twoway proxy (or a form made from it); checks any result.
    std::function<void(const Ice::ObjectPrx&)> call;
    // The servant's record of the call.
    std::string expected;
};

void PrintTo(const CallCase& value, std::ostream* out)
{
    *out << value.name;
}

template <typename Prx> Prx oneway(const Ice::ObjectPrx& p)
{
    return Prx::uncheckedCast(p->ice_oneway());
}

template <typename Prx> Prx twoway(const Ice::ObjectPrx& p)
{
    return Prx::uncheckedCast(p);
}

// A facet found as the receiver finds it: a checked cast naming the facet by its type id, then
// its oneway form for events.
template <typename Prx> Prx facet(const Ice::ObjectPrx& p, const char* name, bool isOneway = true)
{
    Prx found = Prx::checkedCast(p, name);
    if (!found) {
        throw std::runtime_error(std::string("no facet ") + name);
    }
    return isOneway ? Prx::uncheckedCast(found->ice_oneway()) : found;
}

ITabletInputEvent tabletEvent()
{
    ITabletInputEvent e;
    e.eventType = TabletInputPress;
    e.pointerType = TabletInputPen;
    e.buttons = 1;
    e.x = 1.5f;
    e.y = 2.25f;
    e.pressure = 0.5f;
    e.xTilt = static_cast<Ice::Byte>(-1);
    e.yTilt = 3;
    e.rotation = -179;
    return e;
}

using KeybdMousePrx = KeybdMouseSessionIceIntfPrx;
using ClipboardPrx = OrvClipboard::ClipboardDeviceSessionIceIntfPrx;
using ClipboardProxyPrx = OrvClipboard::ClipboardProxyIceIntfPrx;
using PhysicalAudioPrx = OrvAudio::PhysicalAudioDeviceSessionIceIntfPrx;
using VirtualAudioPrx = OrvAudio::VirtualAudioDeviceSessionIceIntfPrx;
using PenPrx = OrvPen::PenSenderSessionIceIntfPrx;
using PhysicalUsbPrx = OrvUsb::PhysicalUsbDeviceSessionIceIntfPrx;
using VirtualUsbPrx = OrvUsb::VirtualUsbDeviceSessionIceIntfPrx;
using SmartcardPrx = Smartcard::ISmartcardBusTransportPrx;

const std::vector<CallCase> kCalls{
    {"keyEvent", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) {
         oneway<KeybdMousePrx>(p)->handleKeyEvent(IKeyInputEvent{KeyDown, UnicodeValue, 'a', false});
     },
     "handleKeyEvent(0,1,97,false)"},
    {"mouseMoveOneway", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) {
         oneway<KeybdMousePrx>(p)->handleMouseEvent(IMouseInputEvent{MouseMove, 10, -20, NoButton});
     },
     "handleMouseEvent(2,10,-20,3)"},
    {"mouseDownTwoway", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) {
         twoway<KeybdMousePrx>(p)->handleMouseEvent(IMouseInputEvent{MouseDown, 1, 2, RightButton});
     },
     "handleMouseEvent(0,1,2,2)"},
    {"wheel", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) {
         oneway<KeybdMousePrx>(p)->handleWheelEvent(IWheelInputEvent{5, 6, -240});
     },
     "handleWheelEvent(5,6,-240)"},
    {"capsLock", "keybdMouse", "", [](const Ice::ObjectPrx& p) { oneway<KeybdMousePrx>(p)->setCapsLockState(true); },
     "setCapsLockState(true)"},
    {"numLock", "keybdMouse", "", [](const Ice::ObjectPrx& p) { oneway<KeybdMousePrx>(p)->setNumLockState(false); },
     "setNumLockState(false)"},
    {"scrollLock", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) { oneway<KeybdMousePrx>(p)->setScrollLockState(true); }, "setScrollLockState(true)"},
    {"mouseSync", "keybdMouse", "", [](const Ice::ObjectPrx& p) { twoway<KeybdMousePrx>(p)->setMouseSync(true); },
     "setMouseSync(true)"},
    {"onewayMouseMoveSupported", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) { EXPECT_TRUE(twoway<KeybdMousePrx>(p)->isOnewayMouseMoveSupported()); },
     "isOnewayMouseMoveSupported()"},
    {"onewayMouseMoveNotSupported", "keybdMouseBare", "",
     [](const Ice::ObjectPrx& p) { EXPECT_FALSE(twoway<KeybdMousePrx>(p)->isOnewayMouseMoveSupported()); },
     "isOnewayMouseMoveSupported()"},
    {"relativeMouseMove", "keybdMouse", "",
     [](const Ice::ObjectPrx& p) { EXPECT_FALSE(twoway<KeybdMousePrx>(p)->isRelativeMouseMoveSupported()); },
     "isRelativeMouseMoveSupported()"},
    {"directKey", "keybdMouse", kDirectFacet,
     [](const Ice::ObjectPrx& p) {
         facet<IDirectKeyInputPrx>(p, kDirectFacet)
             ->handleDirectKeyInput(IKeyInputEvent{KeyUp, RemoteIndexValue, 109, false});
     },
     "handleDirectKeyInput(1,2,109,false)"},
    {"extendedButton", "keybdMouse", kExtendedFacet,
     [](const Ice::ObjectPrx& p) {
         facet<ExtendedMouseFacetPrx>(p, kExtendedFacet)
             ->handleExtendedMouseEvent(IExtendedMouseEvent{ExtendedDown, 3, 4, XButton2});
     },
     "handleExtendedMouseEvent(0,3,4,1)"},
    {"horizontalWheel", "keybdMouse", kExtendedFacet,
     [](const Ice::ObjectPrx& p) {
         facet<ExtendedMouseFacetPrx>(p, kExtendedFacet)->handleHorizontalWheelEvent(IWheelInputEvent{1, 2, -120});
     },
     "handleHorizontalWheelEvent(1,2,-120)"},
    {"tabletSupported", "keybdMouse", kTabletFacet,
     [](const Ice::ObjectPrx& p) {
         EXPECT_EQ(facet<ITabletInputPrx>(p, kTabletFacet, false)->isTabletInputInjectionSupported(), TabletSupported);
     },
     "isTabletInputInjectionSupported()"},
    {"tabletEvent", "keybdMouse", kTabletFacet,
     [](const Ice::ObjectPrx& p) { facet<ITabletInputPrx>(p, kTabletFacet)->handleTabletInput(tabletEvent()); },
     "handleTabletInput(1,1,1,1.5,2.25,0.5,255,3,-179)"},
    {"clipboardTypes", "clipboard", "",
     [](const Ice::ObjectPrx& p) {
         oneway<ClipboardPrx>(p)->setClipboardTypes({"text", "html"});
     },
     "setClipboardTypes(text,html)"},
    {"clipboardNoTypes", "clipboard", "",
     [](const Ice::ObjectPrx& p) { oneway<ClipboardPrx>(p)->setClipboardTypes({}); }, "setClipboardTypes()"},
    {"clipboardSelect", "clipboard", "",
     [](const Ice::ObjectPrx& p) {
         oneway<ClipboardPrx>(p)->selectClipboardType(OrvClipboard::ClipboardTypeInfo{"text", 0});
     },
     "selectClipboardType(text,0)"},
    {"clipboardFilter", "clipboard", "",
     [](const Ice::ObjectPrx& p) { oneway<ClipboardPrx>(p)->setClipboardFormatFilterString("text;html"); },
     "setClipboardFormatFilterString(text;html)"},
    {"clipboardChunkSize", "clipboard", "",
     [](const Ice::ObjectPrx& p) { oneway<ClipboardPrx>(p)->setClipboardChunkSize(4096); },
     "setClipboardChunkSize(4096)"},
    {"clipboardVersion", "clipboard", "",
     [](const Ice::ObjectPrx& p) {
         Ice::Int version = 0;
         twoway<ClipboardPrx>(p)->getInterfaceVersion(version);
         EXPECT_EQ(version, 1);
     },
     "getInterfaceVersion()"},
    {"clipboardData", "clipboard", "",
     [](const Ice::ObjectPrx& p) {
         oneway<ClipboardPrx>(p)->setClipboardData(OrvClipboard::ClipboardData{5, {'h', 'e', 'l', 'l', 'o'}, 2});
     },
     "setClipboardData(5,hello,2)"},
    {"clipboardProxyUpdate", "clipboardProxy", "",
     [](const Ice::ObjectPrx& p) { oneway<ClipboardProxyPrx>(p)->update({"text"}); }, "update(text)"},
    {"clipboardProxyData", "clipboardProxy", "",
     [](const Ice::ObjectPrx& p) {
         oneway<ClipboardProxyPrx>(p)->setData(OrvClipboard::ClipboardData{2, {'o', 'k'}, 0});
     },
     "setData(2,ok,0)"},
    {"clipboardProxyRender", "clipboardProxy", "",
     [](const Ice::ObjectPrx& p) { oneway<ClipboardProxyPrx>(p)->render("html"); }, "render(html)"},
    {"clipboardProxyFilter", "clipboardProxy", "",
     [](const Ice::ObjectPrx& p) { oneway<ClipboardProxyPrx>(p)->setFilter("text"); }, "setFilter(text)"},
    {"audioOpen", "physicalAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->openStream(2, 16, 44100); }, "openStream(2,16,44100)"},
    {"audioStart", "physicalAudio", "", [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->startStream(); },
     "startStream()"},
    {"audioAppend", "physicalAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->appendToStream(OrvAudio::AudioByteSeq(4096, 7)); },
     "appendToStream([4096])"},
    {"audioAppendEmpty", "physicalAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->appendToStream(OrvAudio::AudioByteSeq()); },
     "appendToStream([0])"},
    {"audioFormat", "physicalAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->setStreamFormat(1, 16, 22050); },
     "setStreamFormat(1,16,22050)"},
    {"audioPause", "physicalAudio", "", [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->pauseStream(); },
     "pauseStream()"},
    {"audioClose", "physicalAudio", "", [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->closeStream(); },
     "closeStream()"},
    {"audioVolume", "physicalAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<PhysicalAudioPrx>(p)->setStreamVolume(0.25); }, "setStreamVolume(0.25)"},
    {"recorderFormatLowest", "virtualAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<VirtualAudioPrx>(p)->setRecorderFormat(1, 16, 11025); },
     "setRecorderFormat(1,16,11025)"},
    {"recorderFormatHighest", "virtualAudio", "",
     [](const Ice::ObjectPrx& p) { oneway<VirtualAudioPrx>(p)->setRecorderFormat(2, 16, 44100); },
     "setRecorderFormat(2,16,44100)"},
    {"penInterfaceVersion", "pen", "",
     [](const Ice::ObjectPrx& p) { EXPECT_EQ(twoway<PenPrx>(p)->getPenInterfaceVersion(), 1); },
     "getPenInterfaceVersion()"},
    {"penLibraryVersion", "pen", "",
     [](const Ice::ObjectPrx& p) { EXPECT_EQ(twoway<PenPrx>(p)->getPenLibraryVersion(), 7); },
     "getPenLibraryVersion()"},
    {"penDeviceEvent", "pen", "",
     [](const Ice::ObjectPrx& p) {
         oneway<PenPrx>(p)->handleDeviceEvent(
             OrvPen::IDeviceEvent{1, "added", OrvPen::IDeviceInfo{0, 0, 0, 0, "stylus", {}}});
     },
     "handleDeviceEvent(1,added,stylus,[0])"},
    {"penInputEvent", "pen", "",
     [](const Ice::ObjectPrx& p) {
         oneway<PenPrx>(p)->handleInputEvent(OrvPen::IInputEvent{"batch", {{1, 2}, {3, 4}}});
     },
     "handleInputEvent(batch,[2])"},
    {"penRegisterReceiver", "pen", "",
     [](const Ice::ObjectPrx& p) {
         EXPECT_TRUE(twoway<PenPrx>(p)->registerReceiver(Ice::Identity{"name", "category"}, 1, -2));
     },
     "registerReceiver(name,category,1,-2)"},
    {"usbPhysicalMessage", "physicalUsb", "",
     [](const Ice::ObjectPrx& p) { oneway<PhysicalUsbPrx>(p)->SendMsg(OrvUsb::UsbByteSeq()); }, "SendMsg([0])"},
    {"usbVirtualMessage", "virtualUsb", "",
     [](const Ice::ObjectPrx& p) { oneway<VirtualUsbPrx>(p)->SendMsg(OrvUsb::UsbByteSeq(3, 1)); }, "SendMsg([3])"},
    {"usbEnableMessages", "virtualUsb", "",
     [](const Ice::ObjectPrx& p) {
         oneway<VirtualUsbPrx>(p)->enableMessages({OrvUsb::SupportedMessage{1, 2}, OrvUsb::SupportedMessage{-3, 4}});
     },
     "enableMessages(1:2,-3:4)"},
    {"smartcardConnect", "smartcard", "",
     [](const Ice::ObjectPrx& p) { oneway<SmartcardPrx>(p)->connect(Smartcard::SmartcardByteSeq()); }, "connect([0])"},
    {"smartcardResponse", "smartcard", "",
     [](const Ice::ObjectPrx& p) { oneway<SmartcardPrx>(p)->deviceResponse(Smartcard::SmartcardByteSeq(2, 9)); },
     "deviceResponse([2])"},
    {"smartcardDisconnect", "smartcard", "", [](const Ice::ObjectPrx& p) { twoway<SmartcardPrx>(p)->disconnect(); },
     "disconnect()"},
};

class ChannelCallTest : public ::testing::TestWithParam<std::tuple<std::string, CallCase>> {};

TEST_P(ChannelCallTest, ReachesTheServantWithItsArguments)
{
    const std::string& protocol = std::get<0>(GetParam());
    const CallCase& c = std::get<1>(GetParam());
    c.call(environment().proxy(protocol, c.object));
    EXPECT_TRUE(environment().recorder(c.object, c.facet).waitForDetail(c.expected)) << c.expected;
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelCallTest,
                         ::testing::Combine(::testing::ValuesIn(kProtocols), ::testing::ValuesIn(kCalls)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

/* ---- type ids, facets, modes ---- */

struct TypeCase {
    const char* name;
    std::string object;
    std::string facet;
    std::vector<std::string> typeIds;
    std::vector<std::string> notTypeIds;
};

void PrintTo(const TypeCase& value, std::ostream* out)
{
    *out << value.name;
}

const char* const kObject = "::Ice::Object";
const char* const kSession = "::OrvCore::SessionIceIntf";
const char* const kDeviceSession = "::OrvCore::DeviceSessionIceIntf";

std::vector<std::string> deviceSession(const char* own)
{
    return {kObject, kDeviceSession, kSession, own};
}

const std::vector<TypeCase> kTypes{
    {"keybdMouse", "keybdMouse", "", deviceSession("::OrvKeybdMouse::KeybdMouseSessionIceIntf"), {kDirectFacet}},
    {"directKeyFacet", "keybdMouse", kDirectFacet, {kObject, kDirectFacet}, {kDeviceSession, kTabletFacet}},
    {"extendedMouseFacet", "keybdMouse", kExtendedFacet, {kObject, kExtendedFacet}, {kDeviceSession}},
    {"tabletFacet", "keybdMouse", kTabletFacet, {kObject, kTabletFacet}, {kExtendedFacet}},
    {"clipboardSession",
     "clipboard",
     "",
     deviceSession("::OrvClipboard::ClipboardDeviceSessionIceIntf"),
     {"::OrvClipboard::ClipboardProxyIceIntf"}},
    {"clipboardProxy",
     "clipboardProxy",
     "",
     {kObject, "::OrvClipboard::ClipboardProxyIceIntf"},
     {"::OrvClipboard::ClipboardDeviceSessionIceIntf", kDeviceSession, kSession}},
    {"physicalAudio",
     "physicalAudio",
     "",
     deviceSession("::OrvAudio::PhysicalAudioDeviceSessionIceIntf"),
     {"::OrvAudio::VirtualAudioDeviceSessionIceIntf"}},
    {"virtualAudio",
     "virtualAudio",
     "",
     deviceSession("::OrvAudio::VirtualAudioDeviceSessionIceIntf"),
     {"::OrvAudio::PhysicalAudioDeviceSessionIceIntf"}},
    {"pen", "pen", "", deviceSession("::OrvPen::PenSenderSessionIceIntf"), {"::OrvCore::DeviceFactoryIceIntf"}},
    {"physicalUsb",
     "physicalUsb",
     "",
     deviceSession("::OrvUsb::PhysicalUsbDeviceSessionIceIntf"),
     {"::OrvUsb::VirtualUsbDeviceSessionIceIntf"}},
    {"virtualUsb",
     "virtualUsb",
     "",
     deviceSession("::OrvUsb::VirtualUsbDeviceSessionIceIntf"),
     {"::OrvUsb::PhysicalUsbDeviceSessionIceIntf"}},
    {"smartcard", "smartcard", "", deviceSession("::Smartcard::ISmartcardBusTransport"), {kDirectFacet}},
};

class ChannelTypeTest : public ::testing::TestWithParam<std::tuple<std::string, TypeCase>> {};

TEST_P(ChannelTypeTest, AnswersExactlyItsTypeIds)
{
    const TypeCase& c = std::get<1>(GetParam());
    const Ice::ObjectPrx p = environment().proxy(std::get<0>(GetParam()), c.object)->ice_facet(c.facet);
    std::vector<std::string> expected = c.typeIds;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(p->ice_ids(), expected);
    for (const auto& id : c.notTypeIds) {
        EXPECT_FALSE(p->ice_isA(id)) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelTypeTest,
                         ::testing::Combine(::testing::ValuesIn(kProtocols), ::testing::ValuesIn(kTypes)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

class ChannelProtocolTest : public ::testing::TestWithParam<std::string> {
protected:
    Ice::ObjectPrx proxy(const std::string& name) const { return environment().proxy(GetParam(), name); }
};

TEST_P(ChannelProtocolTest, SenderWithoutFacetsLeavesEveryFacetCastNull)
{
    const Ice::ObjectPrx bare = proxy("keybdMouseBare");
    EXPECT_FALSE(IDirectKeyInputPrx::checkedCast(bare, kDirectFacet));
    EXPECT_FALSE(ExtendedMouseFacetPrx::checkedCast(bare, kExtendedFacet));
    EXPECT_FALSE(ITabletInputPrx::checkedCast(bare, kTabletFacet));
    // A facet is its own object: the session's type does not answer under a facet name.
    EXPECT_FALSE(IDirectKeyInputPrx::checkedCast(proxy("keybdMouse"), kTabletFacet));
    EXPECT_TRUE(IDirectKeyInputPrx::checkedCast(proxy("keybdMouse"), kDirectFacet));
}

TEST_P(ChannelProtocolTest, ClipboardDataIsAnsweredFromAnotherThreadAfterTheDispatchReturned)
{
    auto& servant = environment().servant<RecordingClipboardSession>("clipboard");
    const auto clipboard = ClipboardPrx::uncheckedCast(proxy("clipboard"));

    const Ice::AsyncResultPtr pending = clipboard->begin_getClipboardData();
    const RecordingClipboardSession::Callback callback = servant.takeCallback();
    ASSERT_TRUE(callback);
    EXPECT_FALSE(pending->isCompleted());
    std::thread worker([callback] { callback->ice_response(OrvClipboard::ClipboardData{3, {'a', 'b', 'c'}, 0}); });
    OrvClipboard::ClipboardData data;
    clipboard->end_getClipboardData(data, pending);
    worker.join();
    EXPECT_EQ(data.size, 3);
    EXPECT_EQ(data.data, (OrvClipboard::ClipboardByteSeq{'a', 'b', 'c'}));
    EXPECT_EQ(data.sizeRemaining, 0);
}

TEST_P(ChannelProtocolTest, ClipboardDataFailureFromAnotherThreadReachesTheCaller)
{
    auto& servant = environment().servant<RecordingClipboardSession>("clipboard");
    const auto clipboard = ClipboardPrx::uncheckedCast(proxy("clipboard"));

    const Ice::AsyncResultPtr pending = clipboard->begin_getClipboardData();
    const RecordingClipboardSession::Callback callback = servant.takeCallback();
    ASSERT_TRUE(callback);
    std::thread worker(
        [callback] { callback->ice_exception(Ice::UnknownException(__FILE__, __LINE__, "clipboard not rendered")); });
    OrvClipboard::ClipboardData data;
    try {
        clipboard->end_getClipboardData(data, pending);
        ADD_FAILURE() << "answered";
    } catch (const Ice::UnknownException& error) {
        EXPECT_EQ(error.unknown, "clipboard not rendered");
    }
    worker.join();
}

TEST_P(ChannelProtocolTest, OperationsWithResultsAreRefusedOnOnewayBeforeSending)
{
    Ice::Int version = 0;
    OrvClipboard::ClipboardData data;
    EXPECT_THROW(oneway<ClipboardPrx>(proxy("clipboard"))->getClipboardData(data), Ice::TwowayOnlyException);
    EXPECT_THROW(oneway<ClipboardPrx>(proxy("clipboard"))->getInterfaceVersion(version), Ice::TwowayOnlyException);
    EXPECT_THROW(oneway<PenPrx>(proxy("pen"))->getPenInterfaceVersion(), Ice::TwowayOnlyException);
    EXPECT_THROW(oneway<KeybdMousePrx>(proxy("keybdMouse"))->isOnewayMouseMoveSupported(), Ice::TwowayOnlyException);
    EXPECT_THROW(facet<ITabletInputPrx>(proxy("keybdMouse"), kTabletFacet)->isTabletInputInjectionSupported(),
                 Ice::TwowayOnlyException);
}

TEST_P(ChannelProtocolTest, OperationsAServantLacksDoNotExist)
{
    const Bytes params{0x06, 0x00, 0x00, 0x00, 0x01, 0x00}; // an empty encapsulation, encoding 1.0
    Bytes results;
    const std::vector<std::pair<std::string, std::string>> missing{
        {"physicalUsb", "sendMsg"},             // names are case-sensitive
        {"virtualUsb", "SENDMSG"},              //
        {"physicalUsb", "enableMessages"},      // only the virtual side has it
        {"clipboardProxy", "getClipboardData"}, // not a device session
        {"clipboardProxy", "getSessionName"},   //
        {"keybdMouse", "handleDirectKeyInput"}, // served by the facet only
        {"keybdMouse", "isTabletInputInjectionSupported"}};
    for (const auto& entry : missing) {
        EXPECT_THROW(proxy(entry.first)->ice_invoke(entry.second, Ice::Normal, params, results),
                     Ice::OperationNotExistException)
            << entry.first << " " << entry.second;
    }
}

struct ModeCase {
    std::string object;
    std::string operation;
    Ice::OperationMode declared;
    std::function<void(Ice::OutputStream&)> params;
};

void noParams(Ice::OutputStream&) {}

TEST_P(ChannelProtocolTest, OnlyTheDeclaredModeIsAccepted)
{
    const auto bytes = [](Ice::OutputStream& out) { out.write(Ice::ByteSeq()); };
    const auto format = [](Ice::OutputStream& out) {
        out.write(Ice::Short(1));
        out.write(Ice::Short(16));
        out.write(Ice::Int(11025));
    };
    const std::vector<ModeCase> modes{
        {"keybdMouse", "handleKeyEvent", Ice::Normal,
         [](Ice::OutputStream& out) {
             out.write(IKeyInputEvent{KeyDown, KeyCodeValue, 15, false});
         }},
        {"keybdMouse", "setMouseSync", Ice::Normal, [](Ice::OutputStream& out) { out.write(false); }},
        {"keybdMouse", "isOnewayMouseMoveSupported", Ice::Idempotent, noParams},
        {"keybdMouse", "isRelativeMouseMoveSupported", Ice::Idempotent, noParams},
        {"clipboard", "setClipboardTypes", Ice::Idempotent, [](Ice::OutputStream& out) { out.writeSize(0); }},
        {"clipboard", "getInterfaceVersion", Ice::Idempotent, noParams},
        {"clipboard", "setClipboardChunkSize", Ice::Idempotent, [](Ice::OutputStream& out) { out.write(1); }},
        {"clipboard", "setClipboardData", Ice::Normal,
         [](Ice::OutputStream& out) {
             out.write(OrvClipboard::ClipboardData{0, {}, 0});
         }},
        {"clipboardProxy", "update", Ice::Idempotent, [](Ice::OutputStream& out) { out.writeSize(0); }},
        {"clipboardProxy", "setData", Ice::Normal,
         [](Ice::OutputStream& out) {
             out.write(OrvClipboard::ClipboardData{0, {}, 0});
         }},
        {"physicalAudio", "openStream", Ice::Normal, format},
        {"physicalAudio", "setStreamVolume", Ice::Normal, [](Ice::OutputStream& out) { out.write(1.0); }},
        {"virtualAudio", "setRecorderFormat", Ice::Idempotent, format},
        {"pen", "getPenInterfaceVersion", Ice::Normal, noParams},
        {"physicalUsb", "SendMsg", Ice::Idempotent, bytes},
        {"virtualUsb", "enableMessages", Ice::Idempotent, [](Ice::OutputStream& out) { out.writeSize(0); }},
        {"smartcard", "deviceResponse", Ice::Normal, bytes}};
    for (const ModeCase& mode : modes) {
        Ice::OutputStream out(environment().client(), Ice::Encoding_1_0);
        out.startEncapsulation();
        mode.params(out);
        out.endEncapsulation();
        Bytes params;
        out.finished(params);
        Bytes results;
        const Ice::ObjectPrx p = proxy(mode.object);
        EXPECT_TRUE(p->ice_invoke(mode.operation, mode.declared, params, results)) << mode.operation;
        const Ice::OperationMode other = mode.declared == Ice::Normal ? Ice::Idempotent : Ice::Normal;
        try {
            p->ice_invoke(mode.operation, other, params, results);
            ADD_FAILURE() << mode.operation << " accepted with the wrong mode";
        } catch (const Ice::UnknownLocalException& error) {
            EXPECT_NE(error.unknown.find("unexpected operation mode"), std::string::npos) << error.unknown;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, ChannelProtocolTest, ::testing::ValuesIn(kProtocols),
                         [](const auto& info) { return info.param; });

} // namespace
