// A real paired session against the sender simulator over tcp and ssl: pairing and its identity,
// calls back over the receiver's own connection, both ends of a disconnect, servant creation,
// which pairing requests are accepted, and no deadlock while the peer calls back.

#include "core/LegacyProtocol/Session/tests/SessionFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace SenderSimulator {
namespace {

class SessionIceTest : public SessionFixture {};

TEST_P(SessionIceTest, FreshSessionIsUnpairedAndEnabled)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, nullptr, "Fresh");
    const OrvCore::SessionIntfPtr base = session;
    EXPECT_EQ(base->getSessionId().size(), 36u);
    EXPECT_EQ(base->getSessionDescription(), "");
    EXPECT_EQ(base->getPeerAddress(), "disconnected");
    EXPECT_FALSE(base->isConnected());
    EXPECT_FALSE(base->isAlive());
    EXPECT_TRUE(base->isEnabled());
    EXPECT_FALSE(base->isError());
    EXPECT_EQ(base->getErrorId(), 0);
    EXPECT_EQ(base->getTimeout(), -1);
    EXPECT_EQ(base->getRemoteSessionId(), "Not Connected");
    EXPECT_FALSE(base->isSecure());
    session->destroy();
}

TEST_P(SessionIceTest, PeerGetsAFreshIdentityAndCallsComeBackOverTheSameConnection)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, nullptr, "Keyboard");
    Peer* peer = pair(session);
    ASSERT_EQ(peer->pairings().size(), 1u);
    const Pairing pairing = peer->pairings().front();
    EXPECT_NE(pairing.identity.name, "given-identity");
    EXPECT_EQ(pairing.identity.name.size(), 36u);
    EXPECT_EQ(pairing.identity.category, "");
    EXPECT_EQ(pairing.connection->type(), protocol());

    // The receiver's adapters have no endpoints: this answer can only come over the connection.
    EXPECT_EQ(pairing.back->getSessionName(), "Keyboard");
    EXPECT_TRUE(session->isConnected());
    EXPECT_TRUE(session->isAlive());
    EXPECT_EQ(session->isSecure(), protocol() == "ssl");
    EXPECT_NE(session->getPeerAddress().find("remote address = 127.0.0.1:"), std::string::npos)
        << session->getPeerAddress();
    EXPECT_EQ(session->getRemoteSessionId(), peer->sessionId());
    // Without an adapter of its own the session made one, owned and bound to the connection.
    EXPECT_TRUE(session->ownsAdapter());
    session->destroy();
}

TEST_P(SessionIceTest, DisconnectTellsThePeerOnewayAndWithdrawsTheServant)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Pen");
    Peer* peer = pair(session, m_adapter);
    const OrvCore::SessionIceIntfPrx back = peer->pairings().front().back;
    session->disconnect();
    EXPECT_TRUE(peer->waitForCall("disconnectRemoteSession"));
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(session->getPeerAddress(), "disconnected");
    EXPECT_THROW(back->ice_ping(), Ice::ObjectNotExistException);
    // An adapter from outside stays with the session.
    EXPECT_EQ(session->adapter(), m_adapter);
    session->destroy();
}

TEST_P(SessionIceTest, PeerEndingThePairingFiresTheCallbackExactlyOnce)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Clipboard");
    std::atomic<int> fired{0};
    session->setDisconnectCallback([&fired] { ++fired; });
    Peer* peer = pair(session, m_adapter);
    const OrvCore::SessionIceIntfPrx back = peer->pairings().front().back;
    back->disconnectRemoteSession();
    back->disconnectRemoteSession();
    EXPECT_EQ(fired.load(), 1);
    EXPECT_FALSE(session->isConnected());
    EXPECT_FALSE(session->isAlive());
    // The servant stays for the owner to decide.
    EXPECT_NO_THROW(back->ice_ping());
    session->destroy();
}

TEST_P(SessionIceTest, DisconnectOfAnUnpairedSessionKeepsTheServantAndDestroyWithdrawsIt)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Usb");
    session->createServant(m_adapter, "", "Usb", "usb-session");
    session->disconnect();
    EXPECT_TRUE(m_adapter->find(Ice::stringToIdentity("usb-session")));
    session->destroy();
    EXPECT_FALSE(m_adapter->find(Ice::stringToIdentity("usb-session")));
}

struct NamedServantCase {
    Ice::Int timeout;
    std::string endpoints;
};

TEST_P(SessionIceTest, CreateServantByNameMakesAOneThreadAdapterWithTheTimeoutOnItsEndpoints)
{
    for (const NamedServantCase& c : {NamedServantCase{3000, "tcp -h 127.0.0.1 -p 0 -t 3000"},
                                      NamedServantCase{-1, "tcp -h 127.0.0.1 -p 0 -t infinite"}}) {
        const std::string name = "Named" + std::to_string(c.timeout < 0 ? 0 : c.timeout);
        const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, nullptr, "Named");
        session->setTimeout(c.timeout);
        const OrvCore::SessionIceIntfPrx local = session->createServant("tcp -h 127.0.0.1 -p 0", name, "named");
        const Ice::PropertiesPtr properties = m_communicator->getProperties();
        EXPECT_EQ(properties->getProperty(name + ".ThreadPool.Size"), "1");
        EXPECT_EQ(properties->getProperty(name + ".Endpoints"), c.endpoints);
        EXPECT_TRUE(session->ownsAdapter());
        EXPECT_TRUE(local->ice_isOneway());
        EXPECT_EQ(session->twowayLocal()->getSessionName(), "Named");
        session->destroy();
        session->removeAdapter();
    }
    // With an adapter already there, nothing is set.
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Given");
    session->createServant("tcp -p 4000", "GivenAdapter", "given");
    EXPECT_EQ(m_communicator->getProperties()->getProperty("GivenAdapter.Endpoints"), "");
    EXPECT_FALSE(session->ownsAdapter());
    session->destroy();
}

TEST_P(SessionIceTest, FacetsRegisteredBeforeCreationAreServedAndAClashWithdrawsTheServant)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Facets");
    const Ice::ObjectPtr first = new OrvCore::DeviceSessionIceImpl<OrvCore::DeviceSessionIceIntf>(nullptr);
    const Ice::ObjectPtr second = new OrvCore::DeviceSessionIceImpl<OrvCore::DeviceSessionIceIntf>(nullptr);
    session->registerFacet(first, "extra");
    session->registerFacet(second, "extra");
    EXPECT_EQ(session->getFacets().at("extra"), second);
    EXPECT_THROW(session->createServant(m_adapter, "", "Facets", "facets"), Ice::AlreadyRegisteredException);
    EXPECT_FALSE(m_adapter->find(Ice::stringToIdentity("facets")));
    session->destroy();
}

// The sender side as a client of the receiver's servant, on connections of its own choosing.
class AcceptorTest : public SessionIceTest {
protected:
    void SetUp() override
    {
        SessionIceTest::SetUp();
        m_listening = m_communicator->createObjectAdapterWithEndpoints("Listening", protocol() + " -h 127.0.0.1 -p 0");
        m_listening->activate();
        m_session = TestDeviceSession::create(m_communicator, m_listening, "Acceptor");
        m_session->createServant(m_listening, "", "Acceptor", "acceptor");
        m_peerLocal = m_simulator->addDevicePeer(&m_peer);
    }

    void TearDown() override
    {
        m_session->destroy();
        SessionIceTest::TearDown();
    }

    // The receiver's servant as the simulator dials it; each connection id is its own connection,
    // carrying the simulator's adapter back.
    OrvCore::SessionIceIntfPrx overConnection(const std::string& id)
    {
        const std::string text = "acceptor:" + m_listening->getEndpoints().front()->toString();
        const auto proxy = OrvCore::SessionIceIntfPrx::uncheckedCast(
            m_simulator->communicator()->stringToProxy(text)->ice_connectionId(id));
        proxy->ice_getConnection()->setAdapter(m_simulator->adapter());
        return proxy;
    }

    Ice::ObjectAdapterPtr m_listening;
    TestDeviceSessionPtr m_session;
    Peer* m_peer = nullptr;
    Ice::ObjectPrx m_peerLocal;
};

// The servant's refusal: undeclared, so it reaches a two-way caller as an unknown user exception.
void expectRefused(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "accepted";
    } catch (const Ice::UnknownUserException& error) {
        EXPECT_EQ(error.unknown, "::OrvCore::SessionConnectException");
    }
}

TEST_P(AcceptorTest, PairingIsAcceptedOnceAndOnlyOverTheSessionsConnection)
{
    const OrvCore::SessionIceIntfPrx first = overConnection("first");
    const OrvCore::SessionIceIntfPrx other = overConnection("other");
    first->connectRemoteSession(m_peerLocal->ice_getIdentity());
    EXPECT_TRUE(m_session->isConnected());
    EXPECT_EQ(m_session->getRemoteSessionId(), m_peer->sessionId());

    // Paired: refused over any connection.
    const Ice::Identity peer = m_peerLocal->ice_getIdentity();
    expectRefused([&] { first->connectRemoteSession(peer); });
    expectRefused([&] { other->connectRemoteSession(peer); });

    // Once the peer has ended it, a new pairing only over the session's connection.
    first->disconnectRemoteSession();
    expectRefused([&] { other->connectRemoteSession(peer); });
    EXPECT_FALSE(m_session->isConnected());
    first->connectRemoteSession(m_peerLocal->ice_getIdentity());
    EXPECT_TRUE(m_session->isConnected());
}

TEST_P(AcceptorTest, PairingByProxyCallsBackOverTheRequestsConnectionNotTheNamedAddress)
{
    const OrvCore::SessionIceIntfPrx first = overConnection("first");
    // The proxy names a port nobody listens on.
    const auto elsewhere = OrvCore::SessionIceIntfPrx::uncheckedCast(m_simulator->communicator()->stringToProxy(
        Ice::identityToString(m_peerLocal->ice_getIdentity()) + ":tcp -h 127.0.0.1 -p 1"));
    first->connectRemoteSessionAsProxy(elsewhere);
    EXPECT_EQ(m_session->getRemoteSessionId(), m_peer->sessionId());
}

TEST_P(SessionIceTest, AskingThePeersIdWhileThePeerCallsBackDoesNotDeadlock)
{
    // Without an adapter of its own the session serves on one dispatch thread; the peer's
    // question back needs that thread while the receiver waits for the peer's answer.
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, nullptr, "Deadlock");
    Peer* peer = pair(session);
    const OrvCore::SessionIceIntfPrx back =
        OrvCore::SessionIceIntfPrx::uncheckedCast(peer->pairings().front().back->ice_invocationTimeout(5000));
    std::atomic<bool> answered{false};
    peer->onGetSessionId([&] { answered = back->isEnabled(); });
    EXPECT_EQ(session->getRemoteSessionId(), peer->sessionId());
    EXPECT_TRUE(answered.load());
    session->destroy();
}

TEST_P(SessionIceTest, DisableAfterThePeerIsGoneFailsAndTheSessionIsNoLongerAlive)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Gone");
    pair(session, m_adapter);
    session->enable(); // already enabled: nothing is sent
    CloseSignal* signal = new CloseSignal();
    const Ice::CloseCallbackPtr holder = signal;
    session->onewayRemote()->ice_getCachedConnection()->setCloseCallback(holder);
    m_simulator.reset();
    ASSERT_EQ(signal->m_closed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_THROW(session->disable(), Ice::LocalException);
    EXPECT_FALSE(session->isAlive());
    EXPECT_TRUE(session->isEnabled() == false);
    // Neither does anything until the session is paired again.
    EXPECT_NO_THROW(session->enable());
    session->destroy();
    m_simulator = std::make_unique<Simulator>(s_pki->ca, s_pki->sender);
}

TEST_P(SessionIceTest, EnableAfterDisableAsksThePeer)
{
    const TestDeviceSessionPtr session = TestDeviceSession::create(m_communicator, m_adapter, "Toggle");
    Peer* peer = pair(session, m_adapter);
    session->enable();
    session->disable();
    session->enable();
    // Both are oneway and the peer's pool has several threads, so they may be dispatched in
    // either order: wait for each, then check that nothing else was asked.
    EXPECT_TRUE(peer->waitForCall("disable"));
    EXPECT_TRUE(peer->waitForCall("enable"));
    std::vector<std::string> calls = peer->calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"connectRemoteSession", "disable", "enable"}));
    session->destroy();
}

INSTANTIATE_TEST_SUITE_P(Protocols, SessionIceTest, ::testing::Values("tcp", "ssl"),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Protocols, AcceptorTest, ::testing::Values("tcp", "ssl"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace SenderSimulator
