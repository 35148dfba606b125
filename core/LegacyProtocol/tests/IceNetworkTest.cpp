/*
 * Exercises a registry of local and remote Ice services against two live communicators on
 * loopback. Local services go under a name and an identity into the object adapters given to the
 * network, and the current mode picks the adapter whose proxies are handed out. Registering a
 * remote service stores its proxy and attaches the matching adapter to its connection, which is
 * what lets the sender call back. Other cases cover removal, duplication, error texts, a
 * registration made during teardown, and the mapping between protocol texts and modes.
 */
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/CipherUtilities.h"
#include "core/LegacyProtocol/testing/ExceptionText.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "utilities/Exception.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <Ice/Ice.h>
#include <IceSSL/IceSSL.h>

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Utilities::Testing::LogCapture;

using LegacyProtocol::Testing::messageOf;
using LegacyProtocol::Testing::RecordingReceiver;
using LegacyProtocol::Testing::RecordingSender;
using LegacyProtocol::Testing::TestPki;

// The protocol word of a proxy's first endpoint ("ssl", "tcp").
std::string protocolOf(const Ice::ObjectPrx& proxy)
{
    const std::string text = proxy->ice_getEndpoints().at(0)->toString();
    return text.substr(0, text.find(' '));
}

// Two communicators on 127.0.0.1 with the program's stronger TLS defaults: a sender serving
// "SenderImpl" on ssl and tcp endpoints with a certificate of a test CA, and a receiver whose
// object adapters have no endpoints at all, so any call that reaches the receiver must have come
// back over a connection the receiver opened.
class IceNetworkTest : public ::testing::Test {
protected:
    // The CA and the certificate are made once and shared by the tests of the suite, while
    // communicators are made afresh for each test.
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_ca = s_pki->makeCa("ca", "Test CA");
        s_leaf = s_pki->makeLeaf("sender", s_ca, "sender.test", {"DNS:localhost", "IP:127.0.0.1"});
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    static Ice::CommunicatorPtr makeCommunicator(bool withCertificate)
    {
        Ice::InitializationData init;
        // Both sides are given the same CA. The receiver passes null and has no certificate of its
        // own, as it only opens connections to the sender.
        init.properties = TestPki::tlsProperties(s_ca, withCertificate ? &s_leaf : nullptr);
        return Ice::initialize(init);
    }

    void SetUp() override
    {
        m_senderCommunicator = makeCommunicator(true);
        m_receiverCommunicator = makeCommunicator(false);
        // One adapter listens on two endpoints, separated by the colon, each on a port the system
        // picks. Tests can so reach the same servant over TLS or plain TCP.
        m_senderAdapter = m_senderCommunicator->createObjectAdapterWithEndpoints(
            "Sender", "ssl -h 127.0.0.1 -p 0:tcp -h 127.0.0.1 -p 0");
        m_sender = new RecordingSender();
        m_senderAdapter->add(m_sender, Ice::stringToIdentity("SenderImpl"));
        m_senderAdapter->activate();
        // Two separate adapters without endpoints let a test tell by the adapter which protocol a
        // connection was matched to.
        m_sslAdapter = m_receiverCommunicator->createObjectAdapter("");
        m_tcpAdapter = m_receiverCommunicator->createObjectAdapter("");
        m_receiver = new RecordingReceiver();
    }

    // Networks are locals of the test bodies and are gone by now, so their destructors have run
    // while the adapters still existed.
    void TearDown() override
    {
        m_receiverCommunicator->destroy();
        m_senderCommunicator->destroy();
    }

    // The sender's object on its endpoint of one protocol, as the receiver dials it.
    Ice::ObjectPrx senderProxy(const std::string& protocol)
    {
        for (const auto& endpoint : m_senderAdapter->getEndpoints()) {
            const std::string text = endpoint->toString();
            // The space is part of the comparison, so a protocol matches as a whole word: for
            // "ssl" the first four characters must be "ssl ".
            if (text.compare(0, protocol.size() + 1, protocol + " ") == 0) {
                // The proxy is built in the receiver's communicator, so dialling it uses the
                // receiver's TLS settings and opens the receiver's own connection.
                return m_receiverCommunicator->stringToProxy("SenderImpl:" + text);
            }
        }
        throw std::runtime_error("no " + protocol + " endpoint");
    }

    // Starts in ssl mode with a 20000 ms timeout and no remote services. Tests pass their own
    // adapter list to leave a protocol out.
    std::unique_ptr<IceNetwork> makeNetwork(INetwork::AdapterList adapters)
    {
        return std::make_unique<IceNetwork>(std::move(adapters), NetworkMode::ssl, 20000,
                                            std::map<std::string, Ice::ObjectPrx>());
    }

    std::unique_ptr<IceNetwork> makeNetwork()
    {
        return makeNetwork({{NetworkMode::ssl, m_sslAdapter}, {NetworkMode::tcp, m_tcpAdapter}});
    }

    static TestPki* s_pki;
    static TestPki::Credential s_ca;
    static TestPki::Credential s_leaf;

    Ice::CommunicatorPtr m_senderCommunicator;
    Ice::CommunicatorPtr m_receiverCommunicator;
    Ice::ObjectAdapterPtr m_senderAdapter;
    Ice::ObjectAdapterPtr m_sslAdapter;
    Ice::ObjectAdapterPtr m_tcpAdapter;
    // These handles keep the servants alive apart from the adapters, so recorded calls can be read
    // even after a service was removed.
    IceUtil::Handle<RecordingSender> m_sender;
    IceUtil::Handle<RecordingReceiver> m_receiver;
};

TestPki* IceNetworkTest::s_pki = nullptr;
TestPki::Credential IceNetworkTest::s_ca;
TestPki::Credential IceNetworkTest::s_leaf;

TEST_F(IceNetworkTest, SenderCallsBackOverTheReceiversOwnTlsConnection)
{
    auto network = makeNetwork();
    network->registerLocalService(m_receiver, "ReceiverIntf");
    const Ice::ObjectPrx original = senderProxy("ssl");
    network->registerRemoteService("SenderImpl", original);
    // The check is made on the proxy passed in, and further down on the stored one. The network
    // gives the stored proxy its own timeout, which Ice takes into account when choosing a
    // connection, so the two need not share one.
    EXPECT_EQ(original->ice_getConnection()->getAdapter(), m_sslAdapter);

    auto sender = Sender::ISenderIntfPrx::uncheckedCast(network->getRemoteService("SenderImpl"));
    // The request carries just an identity, not an address. The sender can use it only together
    // with the connection the request came over.
    sender->registerReceiver(network->getLocalServiceIdent("ReceiverIntf"));
    Ice::ConnectionPtr connection = sender->ice_getConnection();
    ASSERT_TRUE(IceSSL::ConnectionInfoPtr::dynamicCast(connection->getInfo())) << "not over TLS";
    EXPECT_EQ(connection->type(), "ssl");
    EXPECT_EQ(connection->getAdapter(), m_sslAdapter);

    Receiver::IReceiverIntfPrx callback = m_sender->callback();
    ASSERT_TRUE(callback);
    EXPECT_EQ(callback->getVordaReceiverVersion(), "20.4.2.9063");
    // The recorded call shows that this servant answered, and that it was called once.
    EXPECT_EQ(m_receiver->calls(), (std::vector<std::string>{"getVordaReceiverVersion"}));
}

// The counterpart of the test above, with the remote registration left out. The sender still
// receives the identity and holds a callback proxy, but no adapter is attached to the receiver's
// end, so the call finds no object.
TEST_F(IceNetworkTest, WithoutRegistrationTheSenderCannotCallBack)
{
    auto network = makeNetwork();
    network->registerLocalService(m_receiver, "ReceiverIntf");
    auto sender = Sender::ISenderIntfPrx::uncheckedCast(senderProxy("ssl"));
    sender->registerReceiver(network->getLocalServiceIdent("ReceiverIntf"));
    ASSERT_TRUE(m_sender->callback());
    EXPECT_THROW(m_sender->callback()->getVordaReceiverVersion(), Ice::ObjectNotExistException);
    EXPECT_TRUE(m_receiver->calls().empty());
}

TEST_F(IceNetworkTest, RemoteProxyGetsTheNetworkTimeout)
{
    auto network = makeNetwork();
    network->registerRemoteService("SenderImpl", senderProxy("ssl"));
    const IceUtil::Optional<int> timeout = network->getRemoteService("SenderImpl")->ice_getTimeout();
    ASSERT_TRUE(timeout);
    EXPECT_EQ(*timeout, 20000);
    // The textual listing must show the stored proxy with its timeout, not the one that was passed
    // in.
    EXPECT_NE(network->getRegisteredRemoteServices().at("SenderImpl").find("-t 20000"), std::string::npos);
}

TEST_F(IceNetworkTest, FixedProxyIsStoredUnchangedAndItsConnectionAttached)
{
    auto network = makeNetwork();
    network->registerLocalService(m_receiver, "ReceiverIntf");
    Ice::ConnectionPtr connection = senderProxy("ssl")->ice_getConnection();
    // A proxy made from a connection is fixed: it is bound to that connection and has no
    // endpoints. Ice refuses to change the timeout of such a proxy, so the network has to store it
    // as it is.
    Ice::ObjectPrx fixed = connection->createProxy(Ice::stringToIdentity("SenderImpl"));

    network->registerRemoteService("Fixed", fixed);
    Ice::ObjectPrx stored = network->getRemoteService("Fixed");
    EXPECT_TRUE(stored->ice_isFixed());
    EXPECT_EQ(stored, fixed);
    EXPECT_EQ(connection->getAdapter(), m_sslAdapter);

    Sender::ISenderIntfPrx::uncheckedCast(stored)->registerReceiver(network->getLocalServiceIdent("ReceiverIntf"));
    EXPECT_EQ(m_sender->callback()->getVordaReceiverVersion(), "20.4.2.9063");
}

TEST_F(IceNetworkTest, ConnectionOfATransportWithoutAdapterIsStoredButLoggedAsUnwired)
{
    LogCapture log;
    // With no tcp adapter in the list, the lookup for the tcp connection below must fail.
    auto network = makeNetwork({{NetworkMode::ssl, m_sslAdapter}});
    Ice::ObjectPrx tcpProxy = senderProxy("tcp");
    network->registerRemoteService("PlainService", tcpProxy);

    // Being unable to attach an adapter does not undo the registration. The service can be called,
    // but it cannot call back over this connection.
    EXPECT_TRUE(network->getRemoteService("PlainService"));
    EXPECT_FALSE(tcpProxy->ice_getConnection()->getAdapter());
    const auto lines = log.linesWith("ERROR - IceNetwork::attachAdapter - Remote service PlainService");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no local adapter for protocol tcp"), std::string::npos) << lines[0];
}

TEST_F(IceNetworkTest, UnreachableServiceIsStoredWithTimeoutAndTheFailureLogged)
{
    LogCapture log;
    auto network = makeNetwork();
    // Nothing listens on port 1 of the loopback address.
    network->registerRemoteService("Gone", m_receiverCommunicator->stringToProxy("Gone:ssl -h 127.0.0.1 -p 1"));

    // A failed connection attempt is logged and not thrown, and the proxy is kept with the
    // network's timeout, so a later call may try to connect again.
    EXPECT_EQ(network->getRemoteService("Gone")->ice_getTimeout(), IceUtil::Optional<int>(20000));
    const auto lines = log.linesWith("ERROR - IceNetwork::attachAdapter - Remote service Gone: cannot attach");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ConnectionRefused"), std::string::npos) << lines[0];
}

TEST_F(IceNetworkTest, LocalServiceIsOnEveryAdapterUnderOneIdentity)
{
    // The adapters from the fixture have no endpoints, so their proxies would name no protocol.
    // They are replaced before the network is made, since it is given the handles at construction.
    m_sslAdapter = m_receiverCommunicator->createObjectAdapterWithEndpoints("ReceiverSsl", "ssl -h 127.0.0.1 -p 0");
    m_tcpAdapter = m_receiverCommunicator->createObjectAdapterWithEndpoints("ReceiverTcp", "tcp -h 127.0.0.1 -p 0");
    auto network = makeNetwork();
    LogCapture log;
    const Ice::ObjectPrx viaSsl = network->registerLocalService(m_receiver, "ReceiverIntf");
    EXPECT_EQ(log.linesWith("INFO  - IceNetwork::registerLocalService - Registered service: ReceiverIntf").size(), 1u);

    EXPECT_EQ(protocolOf(viaSsl), "ssl");
    // The service is not registered again. The same name must now yield the proxy of the tcp
    // adapter, with the identity unchanged.
    network->switchProtocol(NetworkMode::tcp);
    EXPECT_EQ(network->protocolString(), "tcp");
    const Ice::ObjectPrx viaTcp = network->getLocalService("ReceiverIntf");
    EXPECT_EQ(protocolOf(viaTcp), "tcp");
    EXPECT_EQ(viaSsl->ice_getIdentity(), viaTcp->ice_getIdentity());
    EXPECT_EQ(network->getAdapter(), m_tcpAdapter);
    EXPECT_TRUE(m_sslAdapter->find(viaSsl->ice_getIdentity()));
    EXPECT_TRUE(m_tcpAdapter->find(viaSsl->ice_getIdentity()));
    EXPECT_EQ(network->getRegisteredLocalServices().at("ReceiverIntf"), m_receiverCommunicator->proxyToString(viaTcp));
}

TEST_F(IceNetworkTest, SwitchingToAModeWithoutAdapterMakesTheCurrentAdapterMissing)
{
    auto network = makeNetwork();
    network->registerLocalService(m_receiver, "ReceiverIntf");
    // The switch itself accepts a mode that has no adapter. The failure comes later, from each
    // call below that needs the current adapter.
    network->switchProtocol(NetworkMode::vessassl);
    EXPECT_EQ(network->networkMode(), NetworkMode::vessassl);
    EXPECT_EQ(network->protocolString(), "vessassl");
    EXPECT_THROW(network->getLocalService("ReceiverIntf"), std::out_of_range);
    EXPECT_THROW(network->getAdapter(), std::out_of_range);
    EXPECT_THROW(network->registerLocalService(m_receiver, "Other"), std::out_of_range);
    // Going back makes the service available again, so the failed calls in between did not disturb
    // the registry.
    network->switchProtocol(NetworkMode::ssl);
    EXPECT_TRUE(network->getLocalService("ReceiverIntf"));
}

TEST_F(IceNetworkTest, DuplicateIdentityRaisesAndLeavesTheEntry)
{
    auto network = makeNetwork();
    const Ice::Identity identity = Ice::stringToIdentity("fixed-identity");
    const Ice::ObjectPrx first = network->registerLocalService(m_receiver, "ReceiverIntf", identity);
    IceUtil::Handle<RecordingReceiver> other = new RecordingReceiver();
    // The identity is already taken in the adapters, and the clash surfaces as Ice's own
    // exception. The checks below make sure that neither the first servant nor its entry was
    // replaced, and that no entry for the refused name remains.
    EXPECT_THROW(network->registerLocalService(other, "Other", identity), Ice::AlreadyRegisteredException);
    EXPECT_EQ(network->getLocalService("ReceiverIntf"), first);
    EXPECT_EQ(m_sslAdapter->find(identity), Ice::ObjectPtr(m_receiver));
    EXPECT_EQ(network->getRegisteredLocalProxies().count("Other"), 0u);
}

TEST_F(IceNetworkTest, SameNameTwiceKeepsTheSecondAndLeavesTheFirstServantAdded)
{
    auto network = makeNetwork();
    const Ice::Identity first = network->registerLocalService(m_receiver, "ReceiverIntf")->ice_getIdentity();
    IceUtil::Handle<RecordingReceiver> second = new RecordingReceiver();
    const Ice::Identity secondIdentity = network->registerLocalService(second, "ReceiverIntf")->ice_getIdentity();
    EXPECT_NE(first, secondIdentity);
    // Without a given identity one is generated: a UUID in text form has 32 hexadecimal digits and
    // 4 hyphens, 36 characters in all, and the category stays empty.
    EXPECT_EQ(first.name.size(), 36u);
    EXPECT_TRUE(first.category.empty());
    EXPECT_EQ(network->getLocalServiceIdent("ReceiverIntf"), secondIdentity);
    // The name now leads to the second servant, but the first stays reachable for anyone who holds
    // its identity. Registering over a name does not take the old servant out of the adapters.
    EXPECT_TRUE(m_sslAdapter->find(first));
    EXPECT_TRUE(m_tcpAdapter->find(first));
}

TEST_F(IceNetworkTest, RemovingALocalServiceTakesItFromEveryAdapter)
{
    auto network = makeNetwork();
    LogCapture log;
    const Ice::Identity identity = network->registerLocalService(m_receiver, "ReceiverIntf")->ice_getIdentity();
    // An unknown name is answered with false and no log line, and is not an error.
    EXPECT_FALSE(network->removeLocalService("Unknown"));
    EXPECT_TRUE(log.linesWith("Service removed").empty());

    EXPECT_TRUE(network->removeLocalService("ReceiverIntf"));
    EXPECT_EQ(log.linesWith("DEBUG - IceNetwork::removeLocalService - Service removed: ReceiverIntf").size(), 1u);
    EXPECT_FALSE(m_sslAdapter->find(identity));
    EXPECT_FALSE(m_tcpAdapter->find(identity));
    EXPECT_TRUE(network->getRegisteredLocalProxies().empty());
    // The entry is gone after the first removal, so a repeated removal reports false.
    EXPECT_FALSE(network->removeLocalService("ReceiverIntf"));
}

TEST_F(IceNetworkTest, RemovingOneFacetNameRemovesEveryNameOfItsIdentity)
{
    auto network = makeNetwork();
    const Ice::Identity identity = Ice::stringToIdentity("shared");
    IceUtil::Handle<RecordingReceiver> second = new RecordingReceiver();
    // The service name doubles as the facet name, which lets two servants share one identity in
    // the same adapter.
    network->registerLocalFacet(m_receiver, "FacetOne", identity);
    network->registerLocalFacet(second, "FacetTwo", identity);
    EXPECT_EQ(network->getRegisteredLocalProxies().size(), 2u);
    EXPECT_EQ(network->getLocalService("FacetTwo")->ice_getFacet(), "FacetTwo");

    // Removal works by identity, not by name. Taking away FacetOne therefore drops FacetTwo as
    // well, from the registry and from the adapter.
    EXPECT_TRUE(network->removeLocalService("FacetOne"));
    EXPECT_TRUE(network->getRegisteredLocalProxies().empty());
    EXPECT_TRUE(m_sslAdapter->findAllFacets(identity).empty());
}

TEST_F(IceNetworkTest, DestructionRemovesWhatItRegisteredAndDuplicateStartsEmpty)
{
    auto network = makeNetwork();
    const Ice::Identity identity = network->registerLocalService(m_receiver, "ReceiverIntf")->ice_getIdentity();
    network->registerRemoteService("SenderImpl", senderProxy("ssl"));

    // The copy shares adapters, mode, timeout and remote proxies, but its local registry starts
    // empty. It must remove no servants when it goes, because those belong to the network that
    // registered them.
    std::shared_ptr<INetwork> copy = network->duplicate();
    EXPECT_EQ(copy->getAdapters(), network->getAdapters());
    EXPECT_EQ(copy->networkMode(), NetworkMode::ssl);
    EXPECT_EQ(copy->getTimeout(), 20000u);
    EXPECT_EQ(copy->getRegisteredRemoteProxies(), network->getRegisteredRemoteProxies());
    EXPECT_TRUE(copy->getRegisteredLocalProxies().empty());
    copy.reset();
    EXPECT_TRUE(m_sslAdapter->find(identity)) << "the copy removed a servant it did not register";

    {
        LogCapture log;
        network.reset();
        // One line is expected for each of the two adapters the service was on.
        EXPECT_EQ(log.linesWith("INFO  - IceAdapter::removeServices - Registered service: ReceiverIntf removed").size(),
                  2u);
    }
    EXPECT_FALSE(m_sslAdapter->find(identity));
    EXPECT_FALSE(m_tcpAdapter->find(identity));
}

// On a sender a stream control makes and drops its streams on Ice dispatch threads, whenever the
// receiver asks, while the connection's teardown may be taking services back on another thread.
// Here the teardown is held in the middle of its walk over the registry (at its log line for one
// entry) while the other thread makes a stream; afterwards the registry and the object adapter
// still agree on every object.
TEST_F(IceNetworkTest, AStreamMadeOnAnotherThreadDuringTheTeardownsWalk)
{
    // A single adapter makes the removal line for an entry appear once, so the callback below
    // holds the teardown at one point.
    auto network = makeNetwork({{NetworkMode::ssl, m_sslAdapter}});
    std::vector<Ice::Identity> identities;
    for (const char* name : {"a-stream", "b-stream"})
        identities.push_back(network->registerLocalService(m_receiver, name)->ice_getIdentity());
    // The members are name and then category, so "streams" is the category. The identity is fixed
    // in advance so that the checks can look for this object whether or not it survives.
    const Ice::Identity made{"made-during-teardown", "streams"};
    identities.push_back(made);

    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    bool registered = false;
    std::string failure;
    std::thread dispatch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // Every wait in this test ends after 20 seconds. If the teardown never reaches the
        // expected line, the thread gives up and the assertion on registered fails instead of the
        // test hanging.
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return asked; }))
            return;
        // The registration runs without the test's mutex, so the mutex is never held while the
        // network takes locks of its own.
        lock.unlock();
        try {
            // Sorts before the entry the walk is at.
            network->registerLocalService(m_receiver, "0-stream", made);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        lock.lock();
        // Set even when the registration threw, so that the teardown is let go at once. The error
        // text is kept apart and checked after the join.
        registered = true;
        changed.notify_all();
    });
    // The logger's callback runs under the logger's lock: while it holds the teardown, the other
    // thread's lines are kept below the level so that it never waits for that lock.
    const Utilities::Log::Level savedLevel = g_logger.level();
    // The line the callback waits for is logged at INFO, so the level must let it through whatever
    // it was before.
    g_logger.setLevel(Utilities::Log::INFO);
    g_logger.setLoggerCallback([&](const char* line) {
        if (std::string(line).find("Registered service: b-stream removed") == std::string::npos)
            return;
        g_logger.setLevel(Utilities::Log::WARN);
        std::unique_lock<std::mutex> lock(mutex);
        asked = true;
        changed.notify_all();
        // If the registration cannot finish until the walk ends, this wait times out and the
        // teardown goes on. The registration then completes later, and the checks below hold for
        // that order too.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return registered; });
        g_logger.setLevel(Utilities::Log::INFO);
    });
    network->removeAllLocalServices();
    // The callback refers to locals of this test, so it must be taken out before they go out of
    // scope.
    g_logger.setLoggerCallback(nullptr);
    g_logger.setLevel(savedLevel);
    // After the join the other thread's writes can be read without the mutex.
    dispatch.join();
    ASSERT_TRUE(registered);
    EXPECT_EQ(failure, "");

    const auto proxies = network->getRegisteredLocalProxies();
    std::size_t inAdapter = 0;
    for (const Ice::Identity& identity : identities) {
        bool inRegistry = false;
        // The registry is searched by identity, since the new stream's name says nothing about
        // which object the adapter holds.
        for (const auto& entry : proxies)
            inRegistry = inRegistry || entry.second->ice_getIdentity() == identity;
        const bool served = bool(m_sslAdapter->find(identity));
        inAdapter += served ? 1 : 0;
        // Either outcome is allowed for the new stream, as long as both places agree. An object
        // served without an entry could no longer be removed by name, and an entry without an
        // object would hand out a dead proxy.
        EXPECT_EQ(inRegistry, served) << identity.category << "/" << identity.name;
    }
    // The two streams registered beforehand must be gone, so at most the one made during the walk
    // may remain: a count of 0 or 1 passes, 2 does not.
    EXPECT_LE(inAdapter, 1u) << "the teardown left an object it walked over";
}

TEST_F(IceNetworkTest, RemoteServiceRegistry)
{
    auto network = makeNetwork();
    EXPECT_EQ(messageOf([&] { network->getRemoteService("SenderImpl"); }),
              "IceNetwork::getRemoteService - No Registered Service");
    // A null proxy raises Ice's null handle exception. The count of one further down shows that no
    // "Null" entry was left behind.
    EXPECT_THROW(network->registerRemoteService("Null", Ice::ObjectPrx()), IceUtil::NullHandleException);
    network->registerRemoteService("SenderImpl", senderProxy("ssl"));
    EXPECT_EQ(network->getRegisteredRemoteProxies().size(), 1u);
    EXPECT_TRUE(network->removeRemoteService("SenderImpl"));
    EXPECT_FALSE(network->removeRemoteService("SenderImpl"));
    // Registered anew because the entry was just removed; otherwise the call below would have
    // nothing to clear.
    network->registerRemoteService("SenderImpl", senderProxy("ssl"));
    network->removeAllRemoteServices();
    EXPECT_TRUE(network->getRegisteredRemoteServices().empty());
}

TEST_F(IceNetworkTest, FailuresNameTheMethodAndTheReason)
{
    // An empty adapter list is rejected at construction, before there is a network to use.
    EXPECT_EQ(messageOf([&] { makeNetwork({}); }), "IceNetwork::IceNetwork - Invalid adapter supplied");
    auto network = makeNetwork();
    EXPECT_EQ(messageOf([&] { network->registerLocalService(Ice::ObjectPtr(), "X"); }),
              "IceAdapter::registerLocalService - Invalid servent");
    EXPECT_EQ(messageOf([&] { network->registerLocalFacet(Ice::ObjectPtr(), "X", Ice::stringToIdentity("x")); }),
              "IceAdapter::registerLocalFacet - Invalid servent");
    EXPECT_EQ(messageOf([&] { network->getLocalService("X"); }), "IceAdapter::getLocalService - No Registered Service");
    EXPECT_EQ(messageOf([&] { network->getLocalServiceIdent("X"); }),
              "IceAdapter::getLocalServiceIdent - No Registered Service");
    // The value 7 matches none of the modes in the protocol table below, which run from 0 to 3.
    // Switching accepts it unchecked, and the error appears when the mode is turned into text.
    network->switchProtocol(static_cast<NetworkMode>(7));
    EXPECT_EQ(messageOf([&] { network->protocolString(); }), "IceNetwork::protocolString - Unknown network mode");

    // A list that holds a null adapter passes the constructor, unlike an empty list. The null
    // handle shows when the adapter is first used.
    IceNetwork nullAdapter({{NetworkMode::ssl, Ice::ObjectAdapterPtr()}}, NetworkMode::ssl, 1000, {});
    IceUtil::Handle<RecordingReceiver> servant = new RecordingReceiver();
    EXPECT_THROW(nullAdapter.registerLocalService(servant, "X"), IceUtil::NullHandleException);
    EXPECT_THROW(nullAdapter.getCommunicator(), IceUtil::NullHandleException);
}

// The mode is a plain int so that -1 can mark texts that must be refused. The name is separate
// from the text because test names cannot be empty, while one of the texts is.
struct ProtocolCase {
    const char* name;
    const char* text;
    int mode; // -1: not a protocol text
};

// Cases print as their name in test listings.
void PrintTo(const ProtocolCase& value, std::ostream* out)
{
    *out << value.name;
}

class IceNetworkProtocolTest : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(IceNetworkProtocolTest, ProtocolTextsMatchExactly)
{
    // The conversions need no working adapter, so a null one is enough to satisfy the constructor
    // and no communicator has to be started.
    IceNetwork network({{NetworkMode::ssl, Ice::ObjectAdapterPtr()}}, NetworkMode::ssl, 1000, {});
    EXPECT_EQ(network.getId(), "Ice Network");
    if (GetParam().mode < 0) {
        EXPECT_EQ(messageOf([&] { network.fromProtocolString(GetParam().text); }),
                  "IceNetwork::fromProtocolString - Unknown protocol string");
        // A refused text has no mode, so the round trip below does not apply to it.
        return;
    }
    // Accepted texts go both ways: "tcp" must give mode 2, and after switching to mode 2 the
    // network must print "tcp" again.
    EXPECT_EQ(network.fromProtocolString(GetParam().text), static_cast<NetworkMode>(GetParam().mode));
    network.switchProtocol(static_cast<NetworkMode>(GetParam().mode));
    EXPECT_EQ(network.protocolString(), GetParam().text);
}

// The numbers pin the values of the enumeration, so reordering its members would fail here. "SSL"
// is refused because matching is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Table, IceNetworkProtocolTest,
                         ::testing::Values(ProtocolCase{"ssl", "ssl", 0}, ProtocolCase{"vessassl", "vessassl", 1},
                                           ProtocolCase{"tcp", "tcp", 2}, ProtocolCase{"udp", "udp", 3},
                                           ProtocolCase{"capitals", "SSL", -1}, ProtocolCase{"empty", "", -1},
                                           ProtocolCase{"websocket", "wss", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
