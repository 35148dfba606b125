// SenderProxy against the sender simulator over TLS on 127.0.0.1: every operation, the rewriting
// of every proxy the sender hands out, the switch of transport, the version texts and closing.
#include "receiver/connection/tests/SenderFixture.h"

#include "utilities/Log/testing/LogCapture.h"

#include <ICodecIntf.h>
#include <IIceSenderLens.h>
#include <ISenderDisplayIntf.h>
#include <IStreamControl.h>
#include <IceSSL/IceSSL.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace ConnectionTesting {
namespace {

using Utilities::Testing::LogCapture;

// Every endpoint names the dialled host and port over TLS with the connection's time-out.
void expectDialled(const Ice::ObjectPrx& proxy, unsigned int port, std::uint32_t timeout)
{
    // A failed ASSERT leaves this helper but not the test that called it, which carries on with
    // its next statement.
    ASSERT_TRUE(proxy);
    const Ice::EndpointSeq endpoints = proxy->ice_getEndpoints();
    // Without this check a proxy with no endpoints would pass, because the loop below would have
    // nothing to look at.
    ASSERT_FALSE(endpoints.empty()) << proxy->ice_toString();
    for (const Ice::EndpointPtr& endpoint : endpoints) {
        const Ice::EndpointInfoPtr info = endpoint->getInfo();
        EXPECT_TRUE(info->secure()) << endpoint->toString();
        EXPECT_EQ(info->timeout, static_cast<int>(timeout)) << endpoint->toString();
        // Ice keeps the invocation time-out of a proxy apart from the time-out of its endpoints.
        // Both must carry the connection's value: the endpoint's covers the connection, the
        // proxy's limits how long a call waits for its answer.
        EXPECT_EQ(proxy->ice_getInvocationTimeout(), static_cast<int>(timeout)) << proxy->ice_toString();
        // An SSL endpoint wraps the transport below it, so host and port are found in the
        // underlying info and not in the outer one.
        const auto ip = Ice::IPEndpointInfoPtr::dynamicCast(info->underlying);
        ASSERT_TRUE(ip) << endpoint->toString();
        EXPECT_EQ(ip->host, "127.0.0.1");
        EXPECT_EQ(ip->port, static_cast<int>(port));
    }
    EXPECT_NE(proxy->ice_toString().find("-h 127.0.0.1 -p " + std::to_string(port)), std::string::npos)
        << proxy->ice_toString();
    EXPECT_TRUE(proxy->ice_isSecure());
}

// One operation that returns a proxy, with the identity this proxy must keep: rewriting replaces
// the endpoints but must leave the object's name alone.
struct Getter {
    const char* name;
    std::function<Ice::ObjectPrx(SenderProxy&)> get;
    const char* identity;
};

// Each lambda widens its specific proxy type to Ice::ObjectPrx, so a single loop can check them
// all. A new getter on SenderProxy that returns a proxy belongs in this table.
const Getter kGetters[] = {
    {"getSenderDisplay", [](SenderProxy& p) { return p.getSenderDisplay(); }, "SenderDisplay"},
    {"getLens", [](SenderProxy& p) { return p.getLens(); }, "LensIntf"},
    {"getCodecIntf", [](SenderProxy& p) { return p.getCodecIntf(); }, "CodecIntf"},
    {"getStreamControl", [](SenderProxy& p) { return p.getStreamControl(); }, "StreamControl"},
    {"getSenderDeviceFactory", [](SenderProxy& p) { return p.getSenderDeviceFactory(); }, "SenderDeviceFactory"},
};

class SenderProxyTest : public SenderFixture {};

// The sender names itself at another address: every proxy still reaches the dialled one.
TEST_F(SenderProxyTest, EveryReturnedProxyAndServiceCarriesTheDialledAddressAndTimeout)
{
    // The advertised address lies in a range reserved for documentation, where no sender answers.
    // The pings below can succeed only if the endpoints were replaced by the dialled ones.
    m_simulator->advertise("192.0.2.1", 4001);
    const auto proxy = dial();
    expectDialled(proxy->rawTwowayProxy(), sslPort(), kTimeout);
    for (const Getter& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        const Ice::ObjectPrx returned = getter.get(*proxy);
        expectDialled(returned, sslPort(), kTimeout);
        EXPECT_EQ(returned->ice_getIdentity().name, getter.identity);
        // The endpoint checks look at local data only. The ping makes a round trip and shows that
        // the object can really be reached there.
        EXPECT_NO_THROW(returned->ice_ping());
    }
    const ISenderProxy::ServiceMap services = proxy->services();
    EXPECT_EQ(services.size(), 5u);
    for (const auto& entry : services) {
        SCOPED_TRACE(entry.first);
        expectDialled(entry.second, sslPort(), kTimeout);
    }
}

TEST_F(SenderProxyTest, AnEmptyServiceDictionaryStaysEmpty)
{
    sender().setServices({});
    EXPECT_TRUE(dial()->services().empty());
}

// A proxy text too long to be rewritten is one refused entry: the rest of the dictionary stays.
TEST_F(SenderProxyTest, AnOverLongServiceTextLeavesOutThatEntryAlone)
{
    // 70000 characters of name alone pass the limit of 65536 for a proxy text, whatever endpoint
    // follows.
    const std::string longName(70000, 'L');
    sender().setServices({{"Overlong", longName + ":ssl -h 192.0.2.1 -p 4001"},
                          {"CodecIntf", "CodecIntf:ssl -h 192.0.2.1 -p 4001"},
                          {"LensIntf", "LensIntf:ssl -h 192.0.2.1 -p 4001"}});
    const auto proxy = dial();
    LogCapture capture(Utilities::Log::WARN);
    ISenderProxy::ServiceMap services;
    // An exception here would mean that one bad entry had cost the caller the whole dictionary.
    ASSERT_NO_THROW(services = proxy->services());
    EXPECT_EQ(services.count("Overlong"), 0u);
    ASSERT_EQ(services.count("CodecIntf"), 1u);
    ASSERT_EQ(services.count("LensIntf"), 1u);
    expectDialled(services.at("LensIntf"), sslPort(), kTimeout);
    EXPECT_NO_THROW(services.at("LensIntf")->ice_ping());
    const auto leftOut = capture.linesWith("left out service 'Overlong'");
    // Exactly one warning is expected for the one dropped entry, and it has to name both the
    // service and the limit.
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_NE(leftOut.front().find("exceeds the limit of 65536"), std::string::npos) << leftOut.front();
}

struct HostileAnswer {
    const char* name;
    const char* text;
    // The endpoints left, or 0 when the proxy is refused.
    std::size_t kept;
};

class HostileAnswerTest : public SenderProxyTest, public ::testing::WithParamInterface<HostileAnswer> {};

TEST_P(HostileAnswerTest, PlainOrHostlessEndpointsAreNeverFollowed)
{
    const HostileAnswer& c = GetParam();
    // The same text is sent by both roads because they fail differently: a getter has a single
    // result and throws, while the dictionary drops the entry and keeps the others.
    sender().answerProxy("getLens", c.text);
    sender().setServices({{"LensIntf", c.text}, {"CodecIntf", "CodecIntf:ssl -h 192.0.2.1 -p 4001"}});
    const auto proxy = dial();
    LogCapture capture(Utilities::Log::WARN);
    if (c.kept == 0) {
        EXPECT_THROW(proxy->getLens(), Ice::NoEndpointException);
        EXPECT_FALSE(capture.linesWith("refused").empty());
        const auto services = proxy->services();
        EXPECT_EQ(services.count("LensIntf"), 0u);
        // The valid neighbour must survive, otherwise an implementation that returned an empty
        // dictionary would pass too.
        EXPECT_EQ(services.count("CodecIntf"), 1u);
        EXPECT_FALSE(capture.linesWith("left out service 'LensIntf'").empty());
    } else {
        const Ice::ObjectPrx lens = proxy->getLens();
        // For PlainBesideSecure the sender offers two endpoints: the TCP one is dropped, and the
        // SSL one stays with its port 2 replaced by the dialled port. That leaves one endpoint.
        EXPECT_EQ(lens->ice_getEndpoints().size(), c.kept);
        expectDialled(lens, sslPort(), kTimeout);
        EXPECT_NO_THROW(lens->ice_ping());
    }
}

// Four answers leave nothing usable: plain TCP, UDP, SSL without a host, and an indirect proxy
// that names an adapter instead of endpoints. In the last one a secure endpoint stands beside a
// plain one, so the proxy is kept with the secure one.
INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswerTest,
                         ::testing::Values(HostileAnswer{"PlainTcp", "LensIntf:tcp -h 192.0.2.1 -p 4001", 0},
                                           HostileAnswer{"PlainUdp", "LensIntf:udp -h 192.0.2.1 -p 4001", 0},
                                           HostileAnswer{"NoHostOption", "LensIntf:ssl -p 4001", 0},
                                           HostileAnswer{"NoEndpointAtAll", "LensIntf @ SenderAdapter", 0},
                                           HostileAnswer{"PlainBesideSecure",
                                                         "LensIntf:tcp -h 192.0.2.1 -p 1:ssl -h 192.0.2.1 -p 2", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderProxyTest, AMainProxyOfferedInPlainTextIsRefused)
{
    LogCapture quiet(Utilities::Log::FATAL);
    const auto plain = mainProxy(sender().proxy("tcp"));
    // The constructor applies the endpoint rule to the main proxy too, so no SenderProxy exists
    // that talks to the sender in plain text. A null proxy fails with a different exception.
    EXPECT_THROW(SenderProxy(plain, "127.0.0.1", sslPort(), kTimeout), Ice::NoEndpointException);
    EXPECT_THROW(SenderProxy(nullptr, "127.0.0.1", sslPort(), kTimeout), IceUtil::NullHandleException);
}

TEST_F(SenderProxyTest, ANullObjectFromTheSenderFailsAsANullHandle)
{
    sender().answerProxy("getCodecIntf", "");
    // A null answer must throw in the getter itself, so that no caller receives a null proxy. The
    // type differs from the NoEndpointException of a proxy whose endpoints were all refused.
    EXPECT_THROW(dial()->getCodecIntf(), IceUtil::NullHandleException);
}

TEST_F(SenderProxyTest, TheRemainingOperationsReachTheSender)
{
    const auto proxy = dial();
    // This has to be the first call, because the front of the sender's call list is compared with
    // "sync" below.
    proxy->sync();
    proxy->ping();
    proxy->connectionComplete();
    proxy->setSyncTimeout(1500);
    EXPECT_EQ(proxy->getTransportCapabilities(), "ssl:vessassl");
    // Waiting until the sender has seen the new value keeps the read below from overtaking it.
    ASSERT_TRUE(sender().main().waitForCall("setSyncTimeout"));
    EXPECT_EQ(proxy->getSyncTimeout(), 1500);
    ASSERT_TRUE(sender().main().waitForCall("connectionComplete"));
    EXPECT_EQ(sender().main().calls().front(), "sync");
    // connection() must give the connection already in use, not open another. The cached one
    // exists because the calls above have run.
    EXPECT_EQ(proxy->connection(), proxy->rawTwowayProxy()->ice_getCachedConnection());
    EXPECT_TRUE(IceSSL::ConnectionInfoPtr::dynamicCast(proxy->connection()->getInfo()));
    EXPECT_EQ(proxy->communicator(), m_communicator);
}

TEST_F(SenderProxyTest, ErrorsOfTheSenderReachTheCaller)
{
    // A local Ice exception of this kind has no form of its own on the wire, so the caller
    // receives UnknownLocalException. OperationNotExistException does have one and arrives as
    // itself.
    sender().main().failWith("getSyncTimeout", [] { throw Ice::FeatureNotSupportedException(__FILE__, __LINE__); });
    sender().dropOperations({"getTransportCapabilities"});
    const auto proxy = dial();
    EXPECT_THROW(proxy->getSyncTimeout(), Ice::UnknownLocalException);
    EXPECT_THROW(proxy->getTransportCapabilities(), Ice::OperationNotExistException);
}

TEST_F(SenderProxyTest, RegisterReceiverFollowsTheSwitchOfTransport)
{
    const auto proxy = dial();
    Ice::Identity identity;
    identity.name = "receiver-callback";
    proxy->registerReceiver(identity);
    proxy->switchToVessa();
    EXPECT_TRUE(proxy->isOnVessa());
    // The same call as before the switch now has to reach another operation of the sender:
    // registerReceiver the first time, registerReceiverForVessaUdp the second. The caller does not
    // choose between them.
    proxy->registerReceiver(identity);

    const auto registrations = sender().registrations();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].operation, "registerReceiver");
    EXPECT_EQ(registrations[1].operation, "registerReceiverForVessaUdp");
    EXPECT_EQ(registrations[1].identity, identity);
    // The switch closed the first connection and the new interface came over a new one, rewritten
    // as every other proxy.
    EXPECT_NE(registrations[0].connection, registrations[1].connection);
    expectDialled(proxy->rawTwowayProxy(), sslPort(), kTimeout);
}

TEST_F(SenderProxyTest, AFailedSwitchRequestLeavesTheProxyAsItWas)
{
    // The sender refuses the very request for the new interface. Nothing has been closed at that
    // point, so the proxy stays on its first transport and remains usable.
    sender().dropOperations({"getVessaSenderIntf"});
    const auto proxy = dial();
    EXPECT_THROW(proxy->switchToVessa(), Ice::OperationNotExistException);
    EXPECT_FALSE(proxy->isOnVessa());
    EXPECT_NO_THROW(proxy->sync());
}

TEST_F(SenderProxyTest, ARefusedSwitchTargetLeavesTheProxyClosed)
{
    // Here the request succeeds but its answer offers only a plain endpoint. Unlike a failed
    // request, this cannot be undone: the old proxy is gone and the new one is refused, so later
    // calls find a null handle.
    sender().answerProxy("getVessaSenderIntf", "SenderImpl:tcp -h 127.0.0.1 -p 1");
    const auto proxy = dial();
    LogCapture quiet(Utilities::Log::FATAL);
    EXPECT_THROW(proxy->switchToVessa(), Ice::NoEndpointException);
    EXPECT_FALSE(proxy->rawTwowayProxy());
    EXPECT_THROW(proxy->sync(), IceUtil::NullHandleException);
}

// The sender's operation and the method that reads it are stored separately because their spelling
// can differ, as in getVordaOS and getVordaOs.
struct VersionCase {
    const char* name;
    const char* operation;
    std::function<std::string(SenderProxy&)> read;
};

const VersionCase kVersions[] = {
    {"Version", "getVordaVersion", [](SenderProxy& p) { return p.getVordaVersion(); }},
    {"Os", "getVordaOS", [](SenderProxy& p) { return p.getVordaOs(); }},
    {"Model", "getVordaModel", [](SenderProxy& p) { return p.getVordaModel(); }},
};

class VersionTextTest : public SenderProxyTest, public ::testing::WithParamInterface<VersionCase> {};

// These readers return the first text of the list and turn each failure into an empty string, so a
// caller needs no exception handling but cannot tell a missing text from a failed call.
TEST_P(VersionTextTest, FirstTextOrNothing)
{
    const VersionCase& c = GetParam();
    const auto proxy = dial();
    sender().setTexts(c.operation, {"first", "second"});
    EXPECT_EQ(c.read(*proxy), "first");
    sender().setTexts(c.operation, {});
    EXPECT_EQ(c.read(*proxy), "");
    sender().main().failWith(c.operation, [] { throw Ice::ObjectNotExistException(__FILE__, __LINE__); });
    EXPECT_EQ(c.read(*proxy), "");
    sender().dropOperations({c.operation});
    EXPECT_EQ(c.read(*proxy), "");
    // Closing comes last because it cannot be taken back. The closed proxy holds a null handle, on
    // which sync() would throw, yet the reader still returns an empty text.
    proxy->close(false);
    EXPECT_EQ(c.read(*proxy), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, VersionTextTest, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// The architecture arrives as one text and not as a list, which is why it is not a row of the
// version table. A missing operation gives an empty text here too.
TEST_F(SenderProxyTest, ArchTextOrNothing)
{
    const auto proxy = dial();
    sender().setArch("arm64");
    EXPECT_EQ(proxy->getVordaArch(), "arm64");
    sender().dropOperations({"getVordaArch"});
    EXPECT_EQ(proxy->getVordaArch(), "");
}

// One way of closing, with its effect on both ends of the connection.
struct CloseCase {
    const char* name;
    bool forceful;
    // What the sender's side of the connection learns, and what a call in flight gets.
    const char* senderSees;
    bool callInFlightSucceeds;
};

class SenderProxyCloseTest : public SenderProxyTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SenderProxyCloseTest, ClosesTheCachedConnectionAsAsked)
{
    const CloseCase& c = GetParam();
    const auto proxy = dial();
    // A first call opens the connection; without it there would be nothing to close and no
    // sender-side connection to attach the callback to.
    proxy->sync();
    ASSERT_EQ(sender().connections().size(), 1u);
    IceUtil::Handle<CloseReason> reason = new CloseReason();
    sender().connections().front()->setCloseCallback(reason);

    // A call the sender holds until the test lets it answer.
    std::promise<void> release;
    // A shared future can be copied into the handler. The handler waits and then throws nothing,
    // so once released the sender gives its normal answer, "ssl:vessassl".
    std::shared_future<void> released = release.get_future().share();
    sender().main().failWith("getTransportCapabilities", [released] { released.wait(); });
    auto inFlight = std::async(std::launch::async, [proxy] { return proxy->getTransportCapabilities(); });
    // The call must have reached the sender before the close starts, otherwise the test would not
    // cover a call in flight.
    ASSERT_TRUE(sender().main().waitForCall("getTransportCapabilities"));

    // Closing runs on its own thread because a graceful close blocks until the held call has been
    // answered, and this thread is the one that lets it answer.
    auto closing = std::async(std::launch::async, [proxy, &c] { proxy->close(c.forceful); });
    if (c.forceful) {
        // The forceful close has to return while the sender is still holding the call. Releasing
        // first could let the answer arrive and the call succeed.
        closing.get();
        release.set_value();
    } else {
        // A graceful close waits for the outstanding call.
        EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        // The order is reversed for the graceful close: waiting for it before the release would
        // block both sides.
        release.set_value();
        closing.get();
    }
    if (c.callInFlightSucceeds) {
        EXPECT_EQ(inFlight.get(), "ssl:vessassl");
    } else {
        EXPECT_THROW(inFlight.get(), Ice::ConnectionManuallyClosedException);
    }
    EXPECT_EQ(reason->wait(), c.senderSees);
    EXPECT_FALSE(proxy->rawTwowayProxy());
    // A closed proxy has given up its handle, so even a second close throws instead of being
    // ignored.
    EXPECT_THROW(proxy->close(c.forceful), IceUtil::NullHandleException);
    EXPECT_THROW(proxy->sync(), IceUtil::NullHandleException);
}

// A graceful close tells the peer, which then sees CloseConnectionException, and lets the running
// call finish. A forceful one just drops the connection, so the peer sees it as lost and the call
// fails.
INSTANTIATE_TEST_SUITE_P(Modes, SenderProxyCloseTest,
                         ::testing::Values(CloseCase{"Graceful", false, "::Ice::CloseConnectionException", true},
                                           CloseCase{"Forceful", true, "::Ice::ConnectionLostException", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listener that never accepts; pending() tells whether anyone has connected.
class Listener {
public:
    Listener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The address is zeroed, so its port is 0 and the system picks a free one at bind.
        // getsockname then reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 4);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        // The socket address holds the port in network byte order, so it has to be converted
        // before it goes into a proxy text.
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_socket); }
    unsigned int port() const { return m_port; }
    bool pending() const
    {
        // The system completes a TCP connection into the listen queue even though nobody accepts
        // it, and the socket then becomes readable. A time-out of 0 makes this a look without
        // waiting.
        pollfd descriptor{m_socket, POLLIN, 0};
        return ::poll(&descriptor, 1, 0) > 0;
    }

private:
    int m_socket = -1;
    unsigned int m_port = 0;
};

TEST_F(SenderProxyTest, ClosingWithoutACachedConnectionOpensNone)
{
    Listener listener;
    for (bool forceful : {false, true}) {
        // Each mode needs its own proxy, because a closed one cannot be closed again. Building the
        // proxy must not open a connection either, or the check below would see it.
        SenderProxy proxy(mainProxy("SenderImpl:ssl -h 127.0.0.1 -p " + std::to_string(listener.port())), "127.0.0.1",
                          listener.port(), kTimeout);
        proxy.close(forceful);
        EXPECT_FALSE(listener.pending());
    }
}

// Two failures are allowed: a null handle when a call starts after the close, and
// ConnectionManuallyClosedException when the close catches it under way. Other exceptions count as
// unexpected.
TEST_F(SenderProxyTest, OperationsFromManyThreadsWhileClosingEndInSuccessOrNullHandle)
{
    const auto proxy = dial();
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                try {
                    proxy->sync();
                    proxy->getLens();
                } catch (const IceUtil::NullHandleException&) {
                } catch (const Ice::ConnectionManuallyClosedException&) {
                } catch (...) {
                    // The exception is counted here because one that escaped the thread's function
                    // would end the whole test program.
                    ++unexpected;
                }
            }
        });
    }
    // The close is deliberately not synchronised with the threads, so it can strike before,
    // between or during any of their 4 times 20 rounds.
    proxy->close(false);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(unexpected.load(), 0);
}

// A sender that stops answering (its process stopped, its sockets open): a two-way call on the
// main proxy or on any proxy it handed out fails once the connection's time-out has passed.
struct StoppedCall {
    const char* name;
    // Picks the simulated object on which the operation is to be held, since each proxy under test
    // leads to a different one.
    SenderSimulator::Peer& (*peer)(SenderSimulator::SenderMain&);
    const char* operation;
    std::function<void(SenderProxy&)> call;
};

// uncheckedCast makes no remote call, so the operation named in each row is the one left waiting.
// The Service row reaches the lens through the dictionary instead of the getter, because both
// roads must set the time-out.
const StoppedCall kStoppedCalls[] = {
    {"Main", [](SenderSimulator::SenderMain& s) -> SenderSimulator::Peer& { return s.main(); },
     "getTransportCapabilities", [](SenderProxy& p) { p.getTransportCapabilities(); }},
    {"Display", [](SenderSimulator::SenderMain& s) -> SenderSimulator::Peer& { return s.display(); },
     "getDisplayProperties",
     [](SenderProxy& p) {
         // Fetching the display proxy is a call of its own, which the sender answers normally. The
         // held operation is the one made on the result.
         Sender::ISenderDisplayIntfPrx::uncheckedCast(p.getSenderDisplay())->getDisplayProperties();
     }},
    {"Codec", [](SenderSimulator::SenderMain& s) -> SenderSimulator::Peer& { return s.codec(); }, "getSupportedCodecs",
     [](SenderProxy& p) { OrvCodec::ICodecIntfPrx::uncheckedCast(p.getCodecIntf())->getSupportedCodecs(); }},
    {"Lens", [](SenderSimulator::SenderMain& s) -> SenderSimulator::Peer& { return s.lens(); }, "isLensEnabled",
     [](SenderProxy& p) { Sender::IIceSenderLensPrx::uncheckedCast(p.getLens())->isLensEnabled(); }},
    {"StreamControl", [](SenderSimulator::SenderMain& s) -> SenderSimulator::Peer& { return s.streamControl(); },
     "getCapabilities",
     [](SenderProxy& p) { MediaStream::IStreamControlPrx::uncheckedCast(p.getStreamControl())->getCapabilities(); }},
    {"Service", [](SenderSimulator::SenderMain& s) -> SenderSimulator::Peer& { return s.lens(); }, "isLensEnabled",
     [](SenderProxy& p) { Sender::IIceSenderLensPrx::uncheckedCast(p.services().at("LensIntf"))->isLensEnabled(); }},
};

class StoppedSenderCallTest : public SenderProxyTest, public ::testing::WithParamInterface<StoppedCall> {};

TEST_P(StoppedSenderCallTest, FailsOnceTheConnectionsTimeOutHasPassed)
{
    const StoppedCall& c = GetParam();
    // Far below the fixture's 7000 ms, so a proxy that did not take over this connection's value
    // would still be waiting at the deadline.
    constexpr std::uint32_t kShortTimeout = 300;
    const auto proxy =
        std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), kShortTimeout);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    // The handler blocks instead of failing, so the connection stays open and the caller gets
    // neither answer nor error, as with a stopped process.
    c.peer(sender()).failWith(c.operation, [answered] { answered.wait(); });

    // The clock starts before the call does, so the deadline of 300 + 1200 = 1500 ms also covers
    // starting the thread and fetching the proxy.
    const auto start = std::chrono::steady_clock::now();
    auto call = std::async(std::launch::async, [proxy, &c] { c.call(*proxy); });
    ASSERT_TRUE(c.peer(sender()).waitForCall(c.operation));
    // The time-out and a loaded machine's margin: a call bounded by anything longer still waits.
    const bool ended =
        call.wait_until(start + std::chrono::milliseconds(kShortTimeout + 1200)) == std::future_status::ready;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The sender is released before the assertion below. If that one fails and leaves the test,
    // the destructor of the future waits for the call, which must then be able to end.
    answer.set_value();
    ASSERT_TRUE(ended) << c.operation << " still waits for the stopped sender after " << took.count() << " ms";
    EXPECT_THROW(call.get(), Ice::InvocationTimeoutException);
    // It did wait for the answer: the time-out, not an error of its own, ended the call.
    EXPECT_GE(took, std::chrono::milliseconds(kShortTimeout - 50));
    RecordProperty("took_ms", static_cast<int>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(Proxies, StoppedSenderCallTest, ::testing::ValuesIn(kStoppedCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderProxyTest, TheSimulatorRestartsOnItsPort)
{
    const auto proxy = dial();
    proxy->ping();
    m_simulator->stop();
    EXPECT_THROW(proxy->ping(), Ice::LocalException);
    // The proxy has the dialled port fixed in its endpoints, so the simulator must come back on
    // the same one. Ice then opens a new connection at the next call, and the SenderProxy need not
    // be rebuilt.
    m_simulator->start();
    EXPECT_NO_THROW(proxy->ping());
    EXPECT_NO_THROW(proxy->getLens()->ice_ping());
}

} // namespace
} // namespace ConnectionTesting
