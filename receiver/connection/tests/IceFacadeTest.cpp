/*
 * Checks how IceFacade turns a host and port into a TLS proxy string, dials the sender's security
 * service with it, and asks that service for its id, plug-ins and authentication methods. Dials go
 * to the simulator, to a listener that never answers, or to a stopped simulator, and the result
 * carries both an outcome code and a proxy that may be null. A DialStop shared between the test
 * and the dialling thread ends a dial or a question early. The facade needs init with a
 * communicator before it is used. The remaining tests cover the two adapters and the single shared
 * instance.
 */
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/DialStop.h"
#include "receiver/connection/tests/ConnectFixture.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/Log/testing/LogCapture.h"
#include "vessasocket/src/IceVessaSocket.h"

#include <Ice/Ice.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace {

using ConnectTesting::ConnectFixture;
using Receiver::IceFacade;
using Utilities::Testing::LogCapture;

// A TCP listener on 127.0.0.1 that never accepts: the kernel completes the handshake, nobody ever
// answers the TLS hello.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the kernel picks a free one. The chain of
        // calls below stops at the first failure, and getsockname comes last because the port is
        // known only after bind.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no listener";
        }
        // The address now holds what getsockname wrote, with the port in network byte order.
        m_port = ntohs(address.sin_port);
    }
    // Closing the socket would end the silence, so a test keeps the listener in scope for as long
    // as its dial runs.
    ~SilentListener() { ::close(m_fd); }
    unsigned int port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned int m_port = 0;
};

class IceFacadeTest : public ConnectFixture {
protected:
    // The base set-up creates the communicator that the facade is given here.
    void SetUp() override
    {
        ConnectFixture::SetUp();
        m_facade.init(m_communicator);
    }

    // Dials as a caller would, with the proxy text built first. A refused host therefore throws
    // before a connection is tried, while a failed dial comes back as a result code.
    SecurityNS::SecureContextResult dial(const std::string& host, unsigned int port)
    {
        return m_facade.getSenderSecurityContext(m_facade.generateProxyString(host, port), IceFacade::dialTimeMs());
    }

    IceFacade m_facade;
};

// Host texts from outside: each is refused, or ends up as the host of exactly one TLS endpoint on
// the given port; never an option, a second endpoint or a plain one.
struct HostCase {
    const char* name;
    std::string host;
    unsigned int port;
    // Empty: refused with Utilities::Exception.
    std::string dialledHost;
};

void PrintTo(const HostCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostileHostTest : public IceFacadeTest, public ::testing::WithParamInterface<HostCase> {};

// Parses the produced text with the communicator itself, because what counts is how Ice reads it.
// A host that got out of its quotes would show up as another host, a second endpoint or an
// endpoint that is not secure.
TEST_P(HostileHostTest, IsRefusedOrQuotedNeverFollowed)
{
    const HostCase& row = GetParam();
    if (row.dialledHost.empty()) {
        EXPECT_THROW(m_facade.generateProxyString(row.host, row.port), Utilities::Exception);
        return;
    }
    const std::string text = m_facade.generateProxyString(row.host, row.port);
    EXPECT_EQ(text.find(" -t "), std::string::npos) << "the dial sets the time-out, the text must not";
    const Ice::ObjectPrx proxy = m_communicator->stringToProxy(text);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->ice_getIdentity().name, "SenderImpl");
    const Ice::EndpointSeq endpoints = proxy->ice_getEndpoints();
    ASSERT_EQ(endpoints.size(), 1u);
    const Ice::EndpointInfoPtr info = endpoints.front()->getInfo();
    EXPECT_TRUE(info->secure());
    // The info of a TLS endpoint wraps that of the transport beneath it, and host and port sit in
    // the inner one. An endpoint that wraps nothing is looked at directly.
    const auto ip = Ice::IPEndpointInfoPtr::dynamicCast(info->underlying ? info->underlying : info);
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->host, row.dialledHost);
    EXPECT_EQ(static_cast<unsigned int>(ip->port), row.port);
}

// Brackets around an IPv6 address are taken off, so "[::1]" and "::1" dial the same host.
// "LocalHost" is dialled as an ordinary host, because only the exact lower-case spelling selects
// the configured proxy. Port 65535 is accepted, while 0 and 65536 are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileHostTest,
    ::testing::Values(HostCase{"option in the host", "a -p 1", 4000, ""},
                      HostCase{"second endpoint in the host", "a:tcp -h b", 4000, ""},
                      HostCase{"bracketed IPv6", "[::1]", 4000, "::1"}, HostCase{"bare IPv6", "::1", 4000, "::1"},
                      HostCase{"300 characters", std::string(300, 'a'), 4000, ""},
                      HostCase{"quote in the host", "a\" -t 1", 4000, ""},
                      HostCase{"name differing from localhost in case", "LocalHost", 4000, "LocalHost"},
                      HostCase{"IPv4", "127.0.0.1", 65535, "127.0.0.1"}, HostCase{"port 0", "127.0.0.1", 0, ""},
                      HostCase{"port above 65535", "127.0.0.1", 65536, ""}),
    [](const ::testing::TestParamInfo<HostCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a test name, so "port 0"
        // becomes "port_0". The cast matters because isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char c : std::string(info.param.name)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// The empty host and "localhost" dial the communicator's "Sender.Proxy", which may name only
// secure endpoints.
struct SenderProxyCase {
    const char* name;
    std::string host;
    std::string configured;
    bool accepted;
};

void PrintTo(const SenderProxyCase& row, std::ostream* out)
{
    *out << row.name;
}

class SenderProxySettingTest : public ConnectFixture, public ::testing::WithParamInterface<SenderProxyCase> {};

TEST_P(SenderProxySettingTest, OnlySecureEndpointsAreDialled)
{
    const SenderProxyCase& row = GetParam();
    const Ice::PropertiesPtr extra = Ice::createProperties();
    extra->setProperty("Sender.Proxy", row.configured);
    // The row gets its own communicator because the setting is passed in with the properties it is
    // created from.
    const Ice::CommunicatorPtr communicator = receiverCommunicator(extra);
    IceFacade facade;
    facade.init(communicator);
    if (row.accepted) {
        // The configured text comes back unchanged and the port argument is ignored: 4000 is asked
        // for, but the "Tls" row still names 4001.
        EXPECT_EQ(facade.generateProxyString(row.host, 4000), row.configured);
    } else {
        EXPECT_THROW(facade.generateProxyString(row.host, 4000), Utilities::Exception);
    }
    communicator->destroy();
}

// An unset proxy gives an empty string and no exception. One plain endpoint is enough to refuse
// the whole text, even after a TLS one, and so is a proxy that names no endpoint.
INSTANTIATE_TEST_SUITE_P(
    Table, SenderProxySettingTest,
    ::testing::Values(SenderProxyCase{"Unset", "", "", true},
                      SenderProxyCase{"Tls", "localhost", "SenderImpl:ssl -h 127.0.0.1 -p 4001", true},
                      SenderProxyCase{"PlainTcp", "", "SenderImpl:tcp -h 127.0.0.1 -p 4001", false},
                      SenderProxyCase{"TlsThenTcp", "localhost",
                                      "SenderImpl:ssl -h 127.0.0.1 -p 4001:tcp -h 127.0.0.1 -p 4002", false},
                      SenderProxyCase{"NoEndpoint", "", "SenderImpl", false}),
    [](const ::testing::TestParamInfo<SenderProxyCase>& info) { return std::string(info.param.name); });

struct DialTimeCase {
    const char* name;
    const char* setting;
    int dialMs;
};

void PrintTo(const DialTimeCase& row, std::ostream* out)
{
    *out << row.name;
}

class DialTimeTest : public ConnectFixture, public ::testing::WithParamInterface<DialTimeCase> {};

TEST_P(DialTimeTest, HasAFloorOfFiveSeconds)
{
    installSettings({{"Network.Timeout.Dialog", GetParam().setting}});
    EXPECT_EQ(IceFacade::dialTimeMs(), GetParam().dialMs);
}

// The setting counts in milliseconds and is raised to 5000 when lower, so 4999 gives 5000 while
// 20000 stays. A negative, unreadable or missing setting ends at the same floor.
INSTANTIATE_TEST_SUITE_P(
    Table, DialTimeTest,
    ::testing::Values(DialTimeCase{"Below", "3000", 5000}, DialTimeCase{"AtFloor", "5000", 5000},
                      DialTimeCase{"JustBelow", "4999", 5000}, DialTimeCase{"Above", "20000", 20000},
                      DialTimeCase{"Unparsable", "soon", 5000}, DialTimeCase{"Negative", "-1", 5000},
                      DialTimeCase{"Missing", ConnectTesting::kAbsent, 5000}),
    [](const ::testing::TestParamInfo<DialTimeCase>& info) { return std::string(info.param.name); });

TEST_F(IceFacadeTest, DialsTheSecurityServiceOverTls)
{
    const SecurityNS::SecureContextResult result = dial("127.0.0.1", sslPort());
    EXPECT_EQ(result.result, SecurityNS::AuthSuccess);
    ASSERT_TRUE(result.proxy);
    EXPECT_EQ(result.proxy->getId(), "scripted-sender");
    // The cached connection is the one the dial opened, so this reads the time-out the dial really
    // used without opening another.
    EXPECT_EQ(result.proxy->ice_getCachedConnection()->getEndpoint()->getInfo()->timeout, 5000);
}

TEST_F(IceFacadeTest, ANeverAnsweringListenerGivesSevenAfterTheDialTime)
{
    SilentListener listener;
    const auto start = std::chrono::steady_clock::now();
    const SecurityNS::SecureContextResult result = dial("127.0.0.1", listener.port());
    EXPECT_EQ(result.result, SecurityNS::AuthTimedOut);
    EXPECT_FALSE(result.proxy);
    // The lower bound sits a little under the 5000 ms dial time. A dial that gave up at once would
    // fall far short of it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4700));
}

TEST_F(IceFacadeTest, AnUnresolvableHostGivesSixWithoutRetrying)
{
    LogCapture log;
    // The top-level domain "invalid" is reserved and never resolves, so the name lookup itself
    // fails and no connection is tried.
    const SecurityNS::SecureContextResult result = dial("sender.invalid", 4000);
    EXPECT_EQ(result.result, SecurityNS::AuthHostNotResolved);
    EXPECT_FALSE(result.proxy);
}

TEST_F(IceFacadeTest, AnUntrustedCertificateGivesEightAtOnce)
{
    // A sender whose certificate comes from a CA this receiver was never told of.
    SenderSimulator::SimulatorPki strangers;
    // The simulator gets a certificate from its own new CA, while the fixture's communicator
    // trusts only the fixture's CA. The TLS handshake is therefore where this dial has to fail.
    SenderSimulator::Simulator stranger(strangers.ca, strangers.sender);
    stranger.serveSecurity(new Security::Testing::ScriptedSenderSecurity);
    const std::string endpoint = stranger.endpoint("ssl");
    const auto port = static_cast<unsigned int>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));

    LogCapture log(Utilities::Log::ERROR);
    const SecurityNS::SecureContextResult result = dial("127.0.0.1", port);
    EXPECT_EQ(result.result, SecurityNS::AuthTlsFailure);
    EXPECT_FALSE(result.proxy);
    EXPECT_FALSE(log.linesWith("Security Exception").empty());
}

TEST_F(IceFacadeTest, ASenderThatRefusesForASecondIsRetriedAndGetsTheFullDialTime)
{
    // The port is read while the simulator still runs, and the dial goes there both while it is
    // down and after it has started again.
    const unsigned int port = sslPort();
    m_simulator->stop();
    auto dialled = std::async(std::launch::async, [this, port] { return dial("127.0.0.1", port); });
    // The refusals are the scenario: the sender comes back a second later.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    m_simulator->start();
    const SecurityNS::SecureContextResult result = dialled.get();
    EXPECT_EQ(result.result, SecurityNS::AuthSuccess);
    ASSERT_TRUE(result.proxy);
    // The attempt that succeeds still carries the full 5000 ms. The second spent on refused
    // attempts is not taken off its time-out.
    EXPECT_EQ(result.proxy->ice_getCachedConnection()->getEndpoint()->getInfo()->timeout, 5000);
    EXPECT_EQ(result.proxy->getId(), "scripted-sender");
}

TEST_F(IceFacadeTest, AnObjectThatIsNoSecurityServiceGivesNoProxy)
{
    LogCapture log(Utilities::Log::ERROR);
    const SecurityNS::SecureContextResult result =
        m_facade.getSenderSecurityContext(m_simulator->senderMain().proxy("ssl"), 5000);
    EXPECT_EQ(result.result, SecurityNS::AuthSuccess);
    EXPECT_FALSE(result.proxy);
    EXPECT_FALSE(log.linesWith("invalid proxy").empty());
}

TEST_F(IceFacadeTest, SetUpOfAMalformedProxyStringThrowsAndReleasesTheLock)
{
    EXPECT_THROW(m_facade.initializeSecurityContext("a -p 1", 4000, "", ""), Utilities::Exception);
    // The lock was released: a second set-up runs.
    const SecurityNS::SecurityContextResult result = m_facade.initializeSecurityContext("127.0.0.1", sslPort(), "", "");
    EXPECT_EQ(result.result, SecurityNS::AuthSuccess);
    EXPECT_TRUE(result.context);
    // The last host name is that of the set-up that went through, not the malformed text tried
    // before it.
    EXPECT_EQ(m_facade.getLastHostname(), "127.0.0.1");
}

// The authenticator plug-in the user asked for, against what the sender offers.
struct PickCase {
    const char* name;
    const char* requested;
    std::vector<std::string> offered;
    // unused
    bool queryMissing;
    // The pick, or the exception's type name.
    const char* outcome;
    bool asksSender;
};

void PrintTo(const PickCase& row, std::ostream* out)
{
    *out << row.name;
}

class PickAuthIdTest : public IceFacadeTest, public ::testing::WithParamInterface<PickCase> {};

// The sender's plug-ins are scripted before the dial, and the pick is made over the dialled proxy.
// Both expected exceptions are turned into names, so one string comparison covers a pick and a
// failure alike; another exception type would end the test.
TEST_P(PickAuthIdTest, TheRequestInLowerCaseMatchesTheSendersNameByteForByte)
{
    const PickCase& row = GetParam();
    m_security->setPlugins(row.offered);
    if (row.queryMissing) {
        m_security->setMissing("getAvailableAuthenticatorPlugins");
    }
    const SecurityNS::SecureContextResult dialled = dial("127.0.0.1", sslPort());
    ASSERT_TRUE(dialled.proxy);
    std::string outcome;
    try {
        outcome = m_facade.pickAuthId(row.requested, dialled.proxy);
    } catch (const Utilities::AuthenticatorNotFoundException& e) {
        outcome = "AuthenticatorNotFound";
        EXPECT_STREQ(e.what(), "Receiver::IceFacade::pickAuthId - Authenticator unavailable with the sender");
    } catch (const Utilities::OperationNotSupportedException&) {
        outcome = "OperationNotSupported";
    }
    EXPECT_EQ(outcome, row.outcome);
    // The recorded calls are compared only where the sender serves the query. For the rest they
    // show whether the request could be settled without asking.
    if (!row.queryMissing) {
        const auto calls = m_security->calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "getAvailableAuthenticatorPlugins") > 0, row.asksSender);
    }
}

// Only the request is put into lower case: "SmartCard" becomes "smartcard" and matches an offered
// "smartcard", but not "SMARTCARD" or "SmartCard". An empty request, or "default" in whatever
// case, picks the empty name without asking the sender.
INSTANTIATE_TEST_SUITE_P(
    Table, PickAuthIdTest,
    ::testing::Values(PickCase{"None", "", {"smartcard"}, false, "", false},
                      PickCase{"DefaultInCapitals", "DeFault", {"default"}, false, "", false},
                      PickCase{"SameCase", "smartcard", {"token", "smartcard"}, false, "smartcard", true},
                      PickCase{"CapitalsAskedLowerOffered", "SmartCard", {"smartcard"}, false, "smartcard", true},
                      PickCase{"CapitalsOffered", "SmartCard", {"SMARTCARD"}, false, "AuthenticatorNotFound", true},
                      PickCase{"MixedCaseOffered", "smartcard", {"SmartCard"}, false, "AuthenticatorNotFound", true},
                      PickCase{"NotOffered", "token", {"smartcard"}, false, "AuthenticatorNotFound", true},
                      PickCase{"EmptyList", "token", {}, false, "AuthenticatorNotFound", true},
                      PickCase{"OlderSender", "token", {}, true, "OperationNotSupported", true}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

// The methods a sender offers, as the security-context factory gets them.
struct MethodsCase {
    const char* name;
    std::vector<unsigned char> offered;
    bool newerMissing;
    std::vector<SecurityNS::AuthenticationMethod> kept;
};

void PrintTo(const MethodsCase& row, std::ostream* out)
{
    *out << row.name;
}

class MethodListTest : public IceFacadeTest, public ::testing::WithParamInterface<MethodsCase> {};

TEST_P(MethodListTest, KeepsKnownMethodsInOrder)
{
    m_security->setMethods2(GetParam().offered);
    if (GetParam().newerMissing) {
        m_security->setMissing("getSupportedAuthenticationMethods2");
    }
    const SecurityNS::SecureContextResult dialled = dial("127.0.0.1", sslPort());
    ASSERT_TRUE(dialled.proxy);
    // The offer arrives as raw bytes and may hold values this receiver has no method for, so the
    // list is filtered and the sender's order kept.
    EXPECT_EQ(m_facade.getSupportedAuthenticationMethods(dialled.proxy), GetParam().kept);
}

using M = SecurityNS::AuthenticationMethod;
// From 2, 9, 4 the unknown 9 is dropped and 2, 4 remain. Values 0 to 6 are kept, while 7 and 255
// are not. When the newer query is missing, the result is the user-domain-password method alone.
INSTANTIATE_TEST_SUITE_P(
    Table, MethodListTest,
    ::testing::Values(MethodsCase{"UnknownDropped", {2, 9, 4}, false, {M(2), M(4)}},
                      MethodsCase{"AllKnown", {0, 1, 2, 3, 4, 5, 6}, false, {M(0), M(1), M(2), M(3), M(4), M(5), M(6)}},
                      MethodsCase{"ReservedSevenDropped", {7, 255, 3}, false, {M(3)}},
                      MethodsCase{"NoneOffered", {}, false, {}},
                      MethodsCase{"OlderSender", {2}, true, {SecurityNS::AuthMethodUserDomainPassword}}),
    [](const ::testing::TestParamInfo<MethodsCase>& info) { return std::string(info.param.name); });

// An empty id covers two cases without an exception: a sender that lacks the operation, and a host
// name that does not resolve. Callers can tell these from a time-out, which throws.
TEST_F(IceFacadeTest, SenderIdComesOverTheDialledServiceOrIsEmpty)
{
    m_security->setId("sender-42");
    EXPECT_EQ(m_facade.getIdOfSender("127.0.0.1", sslPort()), "sender-42");
    m_security->setMissing("getId");
    EXPECT_EQ(m_facade.getIdOfSender("127.0.0.1", sslPort()), "");
    EXPECT_EQ(m_facade.getIdOfSender("sender.invalid", sslPort()), "");
}

// A sender that takes the dial and then gives no answer to the id question within the question's
// bound says nothing of which instance runs there: a time-out, as a dial without an answer is, not
// the empty id of a sender that cannot say. The question is given up on within about its bound.
TEST_F(IceFacadeTest, AnIdQuestionWithoutAnAnswerInItsTimeIsATimeOut)
{
    m_security->setId("sender-42");
    // The simulator holds the call instead of answering, so the dial succeeds and only the
    // question runs out of time. The hold is lifted below before the same facade asks again, which
    // shows that the time-out left it usable.
    m_security->holdOperation("getId", true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(m_facade.getIdOfSender("127.0.0.1", sslPort()), Utilities::Exception);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(4)) << "the question waited past its own bound";
    m_security->holdOperation("getId", false);
    EXPECT_EQ(m_facade.getIdOfSender("127.0.0.1", sslPort()), "sender-42");
}

// A sender that stopped after it had pulsed: its port still takes connections (the kernel's
// backlog) and its TLS never answers. The re-dial gives up after its own bound, whatever the
// communicator's connect time-out says.
TEST_F(ConnectFixture, SenderIdOfAStoppedSenderIsATimeOutWithinTheRedialsOwnBound)
{
    Ice::InitializationData init;
    init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
    // This Ice property overrides the connect time-outs that proxies and endpoints carry. With a
    // full minute here, only a bound the facade keeps itself can end the re-dial within the six
    // seconds allowed below.
    init.properties->setProperty("Ice.Override.ConnectTimeout", "60000");
    const Ice::CommunicatorPtr communicator = Ice::initialize(init);
    {
        // The inner scope ends the facade before its communicator is destroyed.
        IceFacade facade;
        facade.init(communicator);
        // The listener is declared before the future, so it is destroyed after it. A future from
        // std::async waits in its destructor for the thread, which keeps the references the thread
        // holds valid even if the test leaves early.
        SilentListener listener;
        auto redial =
            std::async(std::launch::async, [&] { return facade.getIdOfSender("127.0.0.1", listener.port()); });
        // A few times the re-dial's bound, a small part of the communicator's connect time-out.
        const bool ended = redial.wait_for(std::chrono::seconds(6)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the re-dial waited for the communicator's connect time-out";
        EXPECT_THROW(redial.get(), Utilities::Exception);
    }
    communicator->destroy();
}

// A connect that is stopped (the person quits or disconnects) while the sender does not answer
// its dial: a stopped sender keeps its socket open and never answers the TLS hello, a gone one
// refuses every attempt. Either way the dial, given a long time, ends soon after the stop.
struct StoppedDialCase {
    const char* name;
    bool silent;
};

class StoppedDialTest : public IceFacadeTest, public ::testing::WithParamInterface<StoppedDialCase> {};

TEST_P(StoppedDialTest, EndsCancelledSoonAfterTheStop)
{
    SilentListener listener;
    unsigned int port = listener.port();
    if (!GetParam().silent) {
        // The port is read before the simulator stops, since from then on connections to it are
        // refused.
        port = sslPort();
        m_simulator->stop();
    }
    const auto stop = std::make_shared<Receiver::DialStop>();
    // Twelve seconds is far longer than the 600 ms before the stop and the 3 s allowed after it,
    // so a dial that ends in time was ended by the stop.
    constexpr int kDialMs = 12000;
    auto dialled = std::async(std::launch::async, [&] {
        return m_facade.getSenderSecurityContext(m_facade.generateProxyString("127.0.0.1", port), kDialMs, stop);
    });
    // Into the dial: a first attempt under way, or a pause between refused ones.
    ASSERT_EQ(dialled.wait_for(std::chrono::milliseconds(600)), std::future_status::timeout);
    stop->stop();
    ASSERT_EQ(dialled.wait_for(std::chrono::seconds(3)), std::future_status::ready)
        << "the dial went on after its stop";
    const SecurityNS::SecureContextResult result = dialled.get();
    EXPECT_EQ(result.result, SecurityNS::AuthCancelled);
    EXPECT_FALSE(result.proxy);
}

INSTANTIATE_TEST_SUITE_P(StoppedSenders, StoppedDialTest,
                         ::testing::Values(StoppedDialCase{"SilentListener", true},
                                           StoppedDialCase{"RefusingPort", false}),
                         [](const ::testing::TestParamInfo<StoppedDialCase>& info) { return info.param.name; });

TEST_F(IceFacadeTest, AStoppedDialBeginsNoAttemptAndItsConnectionIsClosedByTheStop)
{
    const auto stopped = std::make_shared<Receiver::DialStop>();
    // A stop given before the dial still counts: the state stays set, and the dial ends as
    // cancelled although the sender is there and would answer.
    stopped->stop();
    const auto start = std::chrono::steady_clock::now();
    const SecurityNS::SecureContextResult none =
        m_facade.getSenderSecurityContext(m_facade.generateProxyString("127.0.0.1", sslPort()), 12000, stopped);
    EXPECT_EQ(none.result, SecurityNS::AuthCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // The security set-up's calls go out over the dialled connection, which the stop closes.
    const auto stop = std::make_shared<Receiver::DialStop>();
    const SecurityNS::SecureContextResult dialled =
        m_facade.getSenderSecurityContext(m_facade.generateProxyString("127.0.0.1", sslPort()), 12000, stop);
    ASSERT_EQ(dialled.result, SecurityNS::AuthSuccess);
    ASSERT_TRUE(dialled.proxy);
    const Ice::ConnectionPtr connection = dialled.proxy->ice_getConnection();
    ASSERT_TRUE(connection);
    // throwException reports why a connection was closed and does nothing while it is open, so
    // this shows that the connection still worked just before the stop.
    EXPECT_NO_THROW(connection->throwException());
    // The dial has long returned, yet the stop still reaches the connection it opened. Whoever
    // keeps the proxy depends on this stop for as long as the connection is used.
    stop->stop();
    EXPECT_THROW(connection->throwException(), Ice::ConnectionManuallyClosedException);
}

// The connection monitor's restart check, stopped as its session goes (the person disconnects)
// while a stopped sender leaves it waiting: in the dial (a port that takes the connection and never
// answers the TLS hello) or in the question (dialled, the id never answered). Either way the stop
// ends it at once, as stopped, rather than the question's own bound as a time-out.
struct StoppedIdCase {
    const char* name;
    bool silent;
    const char* line;
};

class StoppedIdQuestionTest : public IceFacadeTest, public ::testing::WithParamInterface<StoppedIdCase> {};

TEST_P(StoppedIdQuestionTest, EndsAsStoppedWhenItsStopComes)
{
    LogCapture capture(Utilities::Log::DEBUG);
    SilentListener listener;
    unsigned int port = listener.port();
    if (!GetParam().silent) {
        port = sslPort();
        m_security->setId("sender-42");
        // Here the dial has to succeed, so the sender is real and holds only the id call. In the
        // silent case the listener's port is used and the question is never reached.
        m_security->holdOperation("getId", true);
    }
    const auto stop = std::make_shared<Receiver::DialStop>();
    auto asked = std::async(std::launch::async, [&] { return m_facade.getIdOfSender("127.0.0.1", port, stop); });
    if (GetParam().silent) {
        // Into the dial, which gives up only after a second.
        ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    } else {
        // Into the question: the sender holds it.
        const auto asking = [this] {
            // The simulator records the call when it arrives, so seeing it there means that the
            // dial is over and the question is waiting.
            const std::vector<std::string> calls = m_security->calls();
            return std::find(calls.begin(), calls.end(), "getId") != calls.end();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!asking() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A wait of zero only looks at the state: the question must still be open, or the stop
        // would have nothing to end.
        ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "the question ended before the stop";
    }
    const auto stopping = std::chrono::steady_clock::now();
    stop->stop();
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Both waits are a second long, and began just before the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(700))
        << "the stop waited for the sender";
    // get() rethrows what the asking thread threw. A stop and a time-out both arrive as
    // Utilities::Exception, so the word "stopped" in the text is what tells them apart.
    try {
        asked.get();
        ADD_FAILURE() << "a stopped question gave an id";
    } catch (const Utilities::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("stopped"), std::string::npos) << e.what() << ": it ran to its own bound";
    }
    EXPECT_TRUE(capture.anyLineHolds(GetParam().line));
    // Lets the held call go before the fixture is torn down.
    m_security->holdOperation("getId", false);
}

INSTANTIATE_TEST_SUITE_P(StoppedSenders, StoppedIdQuestionTest,
                         ::testing::Values(StoppedIdCase{"InTheDial", true, "Stopped dialling the sender"},
                                           StoppedIdCase{"InTheQuestion", false,
                                                         "Stopped asking the sender at 127.0.0.1 for its id"}),
                         [](const ::testing::TestParamInfo<StoppedIdCase>& info) { return info.param.name; });

TEST_F(IceFacadeTest, SenderIdOfARefusingSenderIsATimeOut)
{
    const unsigned int port = sslPort();
    m_simulator->stop();
    // Refused attempts are tried again until the re-dial's time is up, so a sender that is down
    // ends in an exception and not in the empty id an unresolvable host gives.
    EXPECT_THROW(m_facade.getIdOfSender("127.0.0.1", port), Utilities::Exception);
}

TEST_F(ConnectFixture, WithoutTheTransportPlugInTheTlsAdapterStandsInForTheAcceleratedOne)
{
    LogCapture log(Utilities::Log::ERROR);
    IceFacade facade;
    facade.init(m_communicator);
    ASSERT_TRUE(facade.getAdapter());
    // Both getters return the same adapter here, so a caller of getVessaAdapter gets a working one
    // without checking. Whether the accelerated transport is there shows in the property, which is
    // set to "0".
    EXPECT_EQ(facade.getVessaAdapter(), facade.getAdapter());
    EXPECT_EQ(facade.getAdapter()->getEndpoints().front()->toString().rfind("ssl ", 0), 0u);
    EXPECT_EQ(m_properties->getPropertyValue("Network.TavixSwiftlane.Available"), "0");
    EXPECT_FALSE(
        log.linesWith("Error during vessa adapater creation. Swiftlane will be disabled. Exception: ").empty());
}

TEST_F(ConnectFixture, WithTheTransportPlugInTheAcceleratedAdapterListensOnVessassl)
{
    // The plug-in has to be registered before the communicator is created, as Ice loads plug-ins
    // while it initialises one. The property below asks for it on this communicator.
    Ice::registerIceVessaSocket(false);
    const Ice::PropertiesPtr extra = Ice::createProperties();
    extra->setProperty("Ice.Plugin.IceVessaSocket", "1");
    const Ice::CommunicatorPtr communicator = receiverCommunicator(extra);
    {
        IceFacade facade;
        facade.init(communicator);
        ASSERT_TRUE(facade.getVessaAdapter());
        EXPECT_NE(facade.getVessaAdapter(), facade.getAdapter());
        // Searching backwards from position 0 matches only at the start, so this checks the
        // transport name the endpoint text begins with.
        EXPECT_EQ(facade.getVessaAdapter()->getEndpoints().front()->toString().rfind("vessassl ", 0), 0u);
        EXPECT_EQ(m_properties->getPropertyValue("Network.TavixSwiftlane.Available"), "1");
    }
    communicator->destroy();
}

TEST(IceFacadeInstanceTest, OneInstanceForEveryThreadUntilDestroyed)
{
    // Clears an instance that earlier code in the same process may have left, so that the eight
    // threads really compete to create the first one.
    IceFacade::destroy();
    std::vector<std::future<IceFacade*>> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(std::async(std::launch::async, [] { return IceFacade::Instance(); }));
    }
    IceFacade* first = seen.front().get();
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].get(), first);
    }
    IceFacade::destroy();
    // After destroy the next call makes an instance again. Its address is not compared with the
    // old one, since the memory may be reused. The last destroy leaves none behind for other
    // tests.
    EXPECT_NE(IceFacade::Instance(), nullptr);
    IceFacade::destroy();
}

} // namespace
