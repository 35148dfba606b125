// Which registerClient requests may name or replace the peer of a clipboard proxy endpoint, with
// real connections: two clients on 127.0.0.1, each serving its own clipboard proxy object back
// over the connection it opened.

#include "core/LegacyProtocol/Receiver/Services/ClipboardPeerRegistration.h"
#include "core/LegacyProtocol/Receiver/Services/testing/RecordingChannelServants.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

using LegacyProtocol::Testing::RecordingClipboardProxy;
using ClipboardProxyPrx = OrvClipboard::ClipboardProxyIceIntfPrx;

// The 20000 ms timeout turns a hung call into a failure. Dispatch warnings are off because refused
// registrations raise exceptions inside the servant on purpose.
Ice::CommunicatorPtr makeCommunicator()
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    init.properties->setProperty("Ice.Default.Timeout", "20000");
    init.properties->setProperty("Ice.Warn.Dispatch", "0");
    init.properties->setProperty("Ice.Warn.Connections", "0");
    return Ice::initialize(init);
}

// One client of the endpoint: its own connection, and its own clipboard proxy object served back
// over that connection.
struct Client {
    ClipboardProxyPrx endpoint;
    // Not an owner: the object adapter's handle keeps the servant alive, so the pointer is good
    // until the communicator is destroyed.
    RecordingClipboardProxy* servant = nullptr;
    Ice::Identity identity;
};

// Tells when the server's end of a connection has closed.
class CloseSignal : public Ice::CloseCallback {
public:
    // Runs on an Ice thread. A promise can be set once, so one signal object serves one
    // connection.
    void closed(const Ice::ConnectionPtr&) override { m_closed.set_value(); }
    std::promise<void> m_closed;
};

// The server's adapter listens on a port, while the callback adapter has no endpoints. A call that
// arrives at a client's servant must therefore have travelled back over a connection that client
// opened.
class ClipboardPeerRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_adapter = m_server->createObjectAdapterWithEndpoints("Endpoint", "tcp -h 127.0.0.1 -p 0");
        m_endpointServant = new RecordingClipboardProxy();
        m_endpointText = m_server->proxyToString(m_adapter->addWithUUID(m_endpointServant));
        m_adapter->activate();
        m_callbacks = m_client->createObjectAdapter("");
        m_callbacks->activate();
    }

    // Both communicators must be destroyed explicitly. This also lets go of the servants that
    // tests hold by plain pointer, so none may be used afterwards.
    void TearDown() override
    {
        m_client->destroy();
        m_server->destroy();
    }

    // Ice shares a connection between proxies to the same endpoint unless their connection ids
    // differ. Calling this with "a" and "b" thus gives two connections from one communicator.
    Client connect(const std::string& connectionId)
    {
        Client client;
        client.endpoint =
            ClipboardProxyPrx::uncheckedCast(m_client->stringToProxy(m_endpointText)->ice_connectionId(connectionId));
        client.servant = new RecordingClipboardProxy();
        client.identity = m_callbacks->addWithUUID(client.servant)->ice_getIdentity();
        // The cast makes no remote call, so it is ice_getConnection that opens the connection
        // here. Attaching the callback adapter lets requests from the server be dispatched on it;
        // without that the server's calls would find no object.
        client.endpoint->ice_getConnection()->setAdapter(m_callbacks);
        return client;
    }

    ClipboardPeerRegistration& registration() { return m_endpointServant->registration(); }

    Ice::CommunicatorPtr m_server = makeCommunicator();
    Ice::CommunicatorPtr m_client = makeCommunicator();
    Ice::ObjectAdapterPtr m_adapter;
    Ice::ObjectAdapterPtr m_callbacks;
    RecordingClipboardProxy* m_endpointServant = nullptr;
    std::string m_endpointText;
};

TEST_F(ClipboardPeerRegistrationTest, NoPeerBeforeTheFirstRegistration)
{
    EXPECT_FALSE(registration().peer());
}

TEST_F(ClipboardPeerRegistrationTest, RegisteredPeerIsCalledBackOverItsOwnConnection)
{
    Client a = connect("a");
    a.endpoint->registerClient(a.identity);
    const ClipboardProxyPrx peer = registration().peer();
    ASSERT_TRUE(peer);
    // A oneway call returns before the servant has run, which is why the check below waits for the
    // recorded call.
    EXPECT_TRUE(peer->ice_isOneway());
    peer->update({"text"});
    EXPECT_TRUE(a.servant->waitForDetail("update(text)"));
}

TEST_F(ClipboardPeerRegistrationTest, ReplacementOverTheSameConnectionIsAccepted)
{
    Client a = connect("a");
    a.endpoint->registerClient(a.identity);
    // The adapter takes a handle to the new servant and keeps it alive, so the plain pointer stays
    // usable for the rest of the test.
    RecordingClipboardProxy* second = new RecordingClipboardProxy();
    const Ice::Identity secondIdentity = m_callbacks->addWithUUID(second)->ice_getIdentity();
    a.endpoint->registerClient(secondIdentity);
    EXPECT_EQ(registration().peer()->ice_getIdentity(), secondIdentity);
    registration().peer()->render("html");
    EXPECT_TRUE(second->waitForDetail("render(html)"));
}

TEST_F(ClipboardPeerRegistrationTest, ReplacementOverAnotherConnectionIsRefusedAndThePeerStays)
{
    Client a = connect("a");
    Client b = connect("b");
    // If Ice had shared one connection, the second registration would count as a replacement over
    // the same connection and the test would prove nothing.
    ASSERT_NE(a.endpoint->ice_getConnection(), b.endpoint->ice_getConnection());
    a.endpoint->registerClient(a.identity);
    try {
        b.endpoint->registerClient(b.identity);
        FAIL() << "accepted";
    } catch (const Ice::UnknownException& error) {
        // An exception the Slice definition does not declare reaches the caller as
        // UnknownException, with the server's text in this member.
        EXPECT_NE(error.unknown.find("refused: the request came over another connection than the session's"),
                  std::string::npos)
            << error.unknown;
    }
    EXPECT_EQ(registration().peer()->ice_getIdentity(), a.identity);
}

TEST_F(ClipboardPeerRegistrationTest, AfterTheBoundConnectionClosedAnotherMayRegister)
{
    Client a = connect("a");
    a.endpoint->registerClient(a.identity);
    CloseSignal* signal = new CloseSignal();
    // The handle keeps the signal alive while the test goes on using the plain pointer.
    Ice::CloseCallbackPtr holder = signal;
    // The peer proxy lives on the server, so this is the server's end of the connection. The
    // callback has to be in place before the client starts to close.
    registration().peer()->ice_getConnection()->setCloseCallback(holder);
    a.endpoint->ice_getConnection()->close(Ice::ConnectionCloseGracefullyWithWait);
    // The client's close does not tell when the server has noticed. Registering b before that
    // could still be refused.
    ASSERT_EQ(signal->m_closed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    Client b = connect("b");
    b.endpoint->registerClient(b.identity);
    EXPECT_EQ(registration().peer()->ice_getIdentity(), b.identity);
}

TEST_F(ClipboardPeerRegistrationTest, EmptyIdentityIsRefused)
{
    Client a = connect("a");
    // The refusal must also leave no half-made peer behind, as the next line checks.
    EXPECT_THROW(a.endpoint->registerClient(Ice::Identity()), Ice::UnknownException);
    EXPECT_FALSE(registration().peer());
}

TEST_F(ClipboardPeerRegistrationTest, GivenSessionConnectionIsTheOnlyOneAccepted)
{
    // The server's ends of two connections, learnt from registrations with two endpoint objects.
    Client a = connect("a");
    Client b = connect("b");
    RecordingClipboardProxy* other = new RecordingClipboardProxy();
    const Ice::Identity otherIdentity = m_adapter->addWithUUID(other)->ice_getIdentity();
    a.endpoint->registerClient(a.identity);
    // Changing the identity keeps the connection id, so this request goes over b's connection but
    // to the other object. That object's peer then reveals the server's end of b's connection.
    ClipboardProxyPrx::uncheckedCast(b.endpoint->ice_identity(otherIdentity))->registerClient(b.identity);
    Ice::Current overSession;
    overSession.con = registration().peer()->ice_getConnection();
    Ice::Current overOther;
    overOther.con = other->registration().peer()->ice_getConnection();
    ASSERT_TRUE(overSession.con && overOther.con);
    ASSERT_NE(overSession.con, overOther.con);

    // Given a connection at construction, the registration does not bind to whoever comes first: b
    // is refused although no peer exists yet.
    ClipboardPeerRegistration fixed(overSession.con);
    EXPECT_THROW(fixed.registerClient(b.identity, overOther), Ice::UnknownException);
    // A default Current has a null connection, which must not pass for the session's.
    EXPECT_THROW(fixed.registerClient(b.identity, Ice::Current()), Ice::UnknownException);
    EXPECT_FALSE(fixed.peer());
    fixed.registerClient(a.identity, overSession);
    EXPECT_EQ(fixed.peer()->ice_getIdentity(), a.identity);
}

} // namespace
