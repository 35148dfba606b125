// The channels the UI director opens when a session has connected, against the sender simulator:
// which are made under which settings, and what a channel the sender refuses leaves behind.
#include "receiver/shell/testing/IdleApplication.h"
#include "receiver/director/UIDirector.h"

#include "receiver/connection/tests/SenderFixture.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/testing/NullConnection.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/shell/Globals.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <SessionIceIntf.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Receiver::UIDirector;

using ChannelTestApplication = ShellTesting::IdleApplication;

struct ChannelCase {
    const char* name;
    std::map<std::string, std::string> settings;
    // A device the simulator refuses to make, or empty.
    const char* refused;
    bool audio;
    bool mic;
    bool clipboard;
    bool micControls;
};

void PrintTo(const ChannelCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConnectChannelsTest : public ConnectionTesting::SenderFixture, public ::testing::WithParamInterface<ChannelCase> {
protected:
    void SetUp() override
    {
        SenderFixture::SetUp();
        SettingsTestEnvironment::prepare();
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
        Receiver::ReceiverSession::resetSessionCount();
        Receiver::Globals::isShowGuiDialogs = false;
        Receiver::IceFacade::destroy();
        Receiver::IceFacade::Instance()->init(m_communicator);
        m_adapter = m_communicator->createObjectAdapter("");
        m_network.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_adapter}}, NetworkMode::ssl,
                                         kTimeout, std::map<std::string, Ice::ObjectPrx>());
        m_director = std::make_unique<UIDirector>(0, nullptr, &m_application, false, nullptr);
    }
    void TearDown() override
    {
        m_director.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_receiverSystem.reset();
        m_network.net.reset();
        Receiver::IceFacade::destroy();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
        Receiver::Globals::isShowGuiDialogs = true;
        SenderFixture::TearDown();
    }

    // A session paired with the simulator's device factory and activated by the director, which
    // hears it connect.
    Receiver::ReceiverSession& connectedSession()
    {
        auto* session = new Receiver::ReceiverSession(nullptr, "ReceiverSession");
        m_director->activateSession(*session);
        session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        const auto senderProxy = dial();
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_network);
        m_receiverSystem->initializeRemoteProxies(senderProxy);
        session->createProxyContainer(m_receiverSystem, senderProxy);
        session->connectDeviceFactory();
        EXPECT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
        session->connected({320, 200});
        return *session;
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ChannelTestApplication m_application;
    Ice::ObjectAdapterPtr m_adapter;
    NullConnection m_network;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    std::unique_ptr<UIDirector> m_director;
};

TEST_P(ConnectChannelsTest, TheSettingsChooseTheChannelsAndARefusalStaysWithItsChannel)
{
    const ChannelCase& row = GetParam();
    for (const auto& setting : row.settings) {
        m_table->setProperty(m_table->getRootId() + "." + setting.first, setting.second, Utilities::IProperty::CODE);
    }
    if (*row.refused != '\0') {
        m_simulator->factory().failWith(row.refused, [] { throw OrvCore::SessionException(); });
    }
    Receiver::ReceiverSession& session = connectedSession();

    const auto noop = [](auto&) {};
    EXPECT_EQ(session.withAudioSession(noop), row.audio);
    EXPECT_EQ(session.withMicSession(noop), row.mic);
    EXPECT_EQ(session.withClipboardSession(noop), row.clipboard);
    EXPECT_EQ(m_director->micControlsEnabled(), row.micControls);
    // Keyboard, mouse and pen are always asked for; the input system has them.
    EXPECT_NE(session.getKeybdMouseSession(), nullptr);
    EXPECT_NE(session.getPenSession(), nullptr);
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

const std::map<std::string, std::string> kAllOn = {{"Audio.IsEnabled", "1"},     {"Mic.IsEnabled", "1"},
                                                   {"Clipboard.IsEnabled", "1"}, {"Audio.IsMutable", "1"},
                                                   {"Mic.IsMutable", "1"},       {"Clipboard.IsMutable", "1"}};

std::map<std::string, std::string> allOnBut(std::map<std::string, std::string> changes)
{
    std::map<std::string, std::string> settings = kAllOn;
    for (auto& change : changes) {
        settings[change.first] = change.second;
    }
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectChannelsTest,
    ::testing::Values(ChannelCase{"allOn", kAllOn, "", true, true, true, true},
                      ChannelCase{"audioOffAndFixed", allOnBut({{"Audio.IsEnabled", "0"}, {"Audio.IsMutable", "0"}}),
                                  "", false, true, true, true},
                      // A switch the user may still turn on opens the channel, switched off.
                      ChannelCase{"audioOffButMutable", allOnBut({{"Audio.IsEnabled", "0"}}), "", true, true, true,
                                  true},
                      ChannelCase{"sessionClipboardOff", allOnBut({{"Session.0.Clipboard.IsEnabled", "0"}}), "", true,
                                  true, false, true},
                      ChannelCase{"micOffAndFixed", allOnBut({{"Mic.IsEnabled", "0"}, {"Mic.IsMutable", "0"}}), "",
                                  true, false, true, true},
                      ChannelCase{"micRefused", kAllOn, "createPhysicalMicDevice", true, false, true, false},
                      ChannelCase{"audioRefused", kAllOn, "createVirtualAudioDevice", false, true, true, true}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

} // namespace
