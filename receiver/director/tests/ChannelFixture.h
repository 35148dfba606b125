#pragma once

// What the director's tests with a real sender share: the sender simulator on 127.0.0.1 over TLS,
// the UI director over the real settings table, and a session of it paired with the simulator's
// device factory and connected.
#include "receiver/director/UIDirector.h"
#include "receiver/shell/testing/IdleApplication.h"

#include "core/LegacyProtocol/Session/testing/AudioPeers.h"
#include "receiver/connection/tests/SenderFixture.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/controlpanel/StatusWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace DirectorTesting {

// Serves the UI thread until done holds; false when it never does.
inline bool serveUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    return Utilities::Testing::processEventsUntil(done, timeoutMs);
}

class ChannelFixture : public ConnectionTesting::SenderFixture {
protected:
    // On a window system the UI thread's own round trips to the display server wait on conditions
    // too, and one that meets the answer to a call it only began would be taken for that call's.
    ChannelFixture() { m_watchUiThreadCalls = QGuiApplication::platformName() == QLatin1String("offscreen"); }

    void SetUp() override
    {
        SenderFixture::SetUp();
        // Each status text shows for a moment only, so the next one follows soon.
        Receiver::StatusWidget::setTiming({20, 1, 20, 2});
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
        m_director = std::make_unique<Receiver::UIDirector>(0, nullptr, &m_application, false, nullptr);
    }
    void TearDown() override
    {
        // A case's window activations (the picker's choice, Ctrl-Alt-Del's keyboard hand-back) are
        // handled while their windows still exist: the offscreen platform keeps the window it last
        // activated and hands it to the next case's activation otherwise.
        serveUntil([] { return false; }, 200);
        m_director.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_receiverSystem.reset();
        m_network.net.reset();
        Receiver::IceFacade::destroy();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
        Receiver::Globals::isShowGuiDialogs = true;
        Receiver::StatusWidget::setTiming(Receiver::StatusWidget::Timing());
        SenderFixture::TearDown();
    }
    void set(const std::string& key, const std::string& value)
    {
        m_table->setProperty(m_table->getRootId() + "." + key, value, Utilities::IProperty::CODE);
    }

    // A session paired with the simulator's device factory and activated by the director, which
    // hears it connect and has opened its channels; withView: made by the director with its
    // display model and view.
    Receiver::ReceiverSession& connectedSession(bool withView = false)
    {
        Receiver::ReceiverSession& session = pairedSession(withView);
        session.connected({320, 200});
        // The channels are made away from the UI thread; the panel hears of the connect last.
        EXPECT_TRUE(serveUntil([this] { return m_director->controlPanel()->isConnected(); }));
        return session;
    }

    // The same session before it is told it has connected.
    Receiver::ReceiverSession& pairedSession(bool withView = false)
    {
        Receiver::ReceiverSession* session = nullptr;
        if (withView) {
            session = dynamic_cast<Receiver::ReceiverSession*>(m_director->createSession());
        } else {
            session = new Receiver::ReceiverSession(nullptr, "ReceiverSession");
            m_director->activateSession(*session);
        }
        session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        const auto senderProxy = dial();
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_network);
        m_receiverSystem->initializeRemoteProxies(senderProxy);
        session->createProxyContainer(m_receiverSystem, senderProxy);
        session->connectDeviceFactory();
        EXPECT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
        // The connect road's own calls, made here by the case, are the connect thread's.
        forgetUiThreadCalls();
        return *session;
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    Ice::ObjectAdapterPtr m_adapter;
    NullConnection m_network;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    std::unique_ptr<Receiver::UIDirector> m_director;
};

const std::map<std::string, std::string> kAllOn = {{"Audio.IsEnabled", "1"},     {"Mic.IsEnabled", "1"},
                                                   {"Clipboard.IsEnabled", "1"}, {"Audio.IsMutable", "1"},
                                                   {"Mic.IsMutable", "1"},       {"Clipboard.IsMutable", "1"}};

template <typename PeerType> PeerType* peerOf(const SenderSimulator::Simulator& simulator)
{
    for (SenderSimulator::Peer* peer : simulator.devicePeers()) {
        if (auto* found = dynamic_cast<PeerType*>(peer)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace DirectorTesting
