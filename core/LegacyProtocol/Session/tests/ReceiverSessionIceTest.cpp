// The receiver's device factory against the sender simulator over TLS on 127.0.0.1: the seven
// device creations with the sender's answers (a device, null, a refusal, a missing operation),
// the rewrite of an advertised address to the one the factory dialled, the peer-address reading
// of real connection descriptions, the device callbacks, and how long the UI thread's event loop
// stands still while a sender delays its answers.
#include "core/LegacyProtocol/Session/ReceiverSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "receiver/audio/VirtualAudioDeviceSessionIce.h"
#include "receiver/session/ReceiverDeviceMaker.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Network/IceProxyBuilder.h"

#include <IceUtil/UUID.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using LegacyProtocol::Testing::TestPki;
using OrvCore::DeviceSessionIntfPtr;
using OrvCore::ReceiverSessionIce;
using OrvCore::ReceiverSessionIcePtr;
using SenderSimulator::Simulator;
using Utilities::Testing::LogCapture;

// One receiver communicator with an adapter without endpoints (whatever reaches the receiver
// comes back over the connection it opened) and a fresh simulator per test.
class FactoryFixture {
public:
    // Made on first use and shared by all fixtures of the process, so the openssl runs happen once
    // and not per test.
    static SenderSimulator::SimulatorPki& pki()
    {
        static SenderSimulator::SimulatorPki* pki = new SenderSimulator::SimulatorPki();
        return *pki;
    }

    FactoryFixture()
    {
        m_simulator = std::make_unique<Simulator>(pki().ca, pki().sender);
        Ice::InitializationData init;
        // The receiver presents its own certificate as well as trusting the CA that signed the
        // sender's.
        init.properties = TestPki::tlsProperties(pki().ca, &pki().receiver);
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
        m_factory = ReceiverSessionIce::create(nullptr, m_communicator, m_adapter);
        // Without a maker each creation throws ReceiverSessionException, so it is registered
        // before a test can ask for a device.
        m_factory->setDeviceMaker(std::make_shared<Receiver::ReceiverDeviceMaker>());
    }

    ~FactoryFixture()
    {
        // A test may leave the sender's factory delayed for minutes, so it is released before the
        // teardown starts. The receiver's factory is then destroyed while its communicator and the
        // simulator still exist, and its handle is dropped before the communicator goes.
        m_simulator->releaseFactory();
        m_factory->destroy();
        m_factory = nullptr;
        m_communicator->destroy();
        m_simulator.reset();
    }

    // Pairs the factory with the simulator's device factory, as the session does.
    void pairFactory(Ice::Int timeoutMs = 3000)
    {
        // Set before connecting; the devices made later report this same value as their own
        // timeout.
        m_factory->setTimeout(timeoutMs);
        const auto peer =
            OrvCore::SessionIceIntfPrx::uncheckedCast(m_communicator->stringToProxy(m_simulator->factoryProxy("ssl")));
        m_factory->connect(peer, m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
        // Waiting here keeps the one-way pairing call from arriving later and upsetting a test
        // that counts the factory's calls. A failed ASSERT leaves only this helper: the calling
        // test is marked failed but runs on.
        ASSERT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
    }

    std::unique_ptr<Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    ReceiverSessionIcePtr m_factory;
};

// One device creation and what its failures look like, so that the same tests can run over all
// kinds while each row states where its kind differs.
struct Creation {
    const char* name;
    std::function<DeviceSessionIntfPtr(ReceiverSessionIce&)> create;
    // The sender factory's operation it asks.
    const char* senderOperation;
    // The text every line of its failures carries.
    const char* lineText;
    // ReceiverSessionException text for a null answer; null when a null answer is not tested.
    const char* nullAnswer;
    // A missing operation is logged as a general line plus one each for id, operation and facet;
    // false means one line in total.
    bool fourLinesForMissingOperation;
    // True when a refusal by the sender is logged at debug level and leaves no error line.
    bool refusalAtDebugOnly;
};

// The two sides name some devices from opposite ends: the receiver's createPhysicalAudioDevice
// asks the sender for createVirtualAudioDevice, and its createVirtualMicDevice asks for
// createPhysicalMicDevice. Keyboard, pen and clipboard have one name on both sides. UiStallTest
// walks the rows in this order, and its expected failure count and total time assume six of them.
const Creation kCreations[] = {
    {"PhysicalAudio", [](ReceiverSessionIce& f) { return f.createPhysicalAudioDevice(); }, "createVirtualAudioDevice",
     "OrvCore::ReceiverSessionIce::createPhysicalAudioDevice - ", "unable to create virtual audio device", false,
     false},
    {"VirtualMic", [](ReceiverSessionIce& f) { return DeviceSessionIntfPtr(f.createVirtualMicDevice().get()); },
     "createPhysicalMicDevice", "OrvCore::ReceiverSessionIce::createVirtualMicDevice - ",
     "unable to create remote mic device", false, false},
    {"KeybdMouse", [](ReceiverSessionIce& f) { return f.createKeybdMouseDevice(); }, "createKeybdMouseDevice",
     "ReceiverSessionIce::createKeybdMouseDevice() ", nullptr, true, false},
    {"Pen", [](ReceiverSessionIce& f) { return f.createPenDevice(); }, "createPenDevice",
     "ReceiverSessionIce::createPenDevice() ", nullptr, true, false},
    {"PhysicalUsb", [](ReceiverSessionIce& f) { return f.createPhysicalUsbDevice(); }, "createVirtualUsbDevice",
     "ReceiverSessionIce::createPhysicalUsbDevice() ", nullptr, false, true},
    {"Clipboard", [](ReceiverSessionIce& f) { return f.createClipboardDevice(); }, "createClipboardDevice",
     "ReceiverSessionIce::createClipboardDevice() ", nullptr, false, false},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing test would print the
// row as raw bytes.
void PrintTo(const Creation& creation, std::ostream* out)
{
    *out << creation.name;
}

class DeviceCreationTest : public ::testing::TestWithParam<Creation>, public FactoryFixture {
protected:
    // The row's text can also stand in debug lines, so a line counts only when it carries the
    // error mark as well.
    std::vector<std::string> errorLines(const LogCapture& log) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.linesWith(GetParam().lineText)) {
            if (line.find("ERROR - ") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

// Creation before pairing is allowed: the caller gets a device that is not connected, the sender
// sees no call and nothing is logged.
TEST_P(DeviceCreationTest, AnUnpairedFactoryBuildsAnUnpairedDeviceAndAsksNobody)
{
    LogCapture log;
    const DeviceSessionIntfPtr device = GetParam().create(*m_factory);
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->isConnected());
    EXPECT_TRUE(m_simulator->factory().calls().empty());
    EXPECT_TRUE(log.linesWith("ReceiverSessionIce").empty());
}

TEST_P(DeviceCreationTest, WithoutARegisteredMakerNothingIsMadeAndTheSenderNeverAsked)
{
    pairFactory();
    // Pairing has already put a call in the list, so the test compares counts and does not expect
    // an empty list.
    const std::size_t before = m_simulator->factory().calls().size();
    m_factory->setDeviceMaker(nullptr);
    try {
        GetParam().create(*m_factory);
        // Records the failure without leaving the test, so the check that the sender was not asked
        // still runs.
        ADD_FAILURE() << "a device was made without a maker";
    } catch (const OrvCore::ReceiverSessionException& ex) {
        EXPECT_NE(std::string(ex.what()).find("no device maker is registered"), std::string::npos) << ex.what();
    }
    EXPECT_EQ(m_simulator->factory().calls().size(), before);
}

TEST_P(DeviceCreationTest, AnAdvertisedAddressIsRewrittenToTheDialledOne)
{
    pairFactory();
    // Nothing listens at the advertised address: a device that followed it could not pair.
    m_simulator->advertise("198.51.100.4", 5061);
    // Following the advertised address would fail, so a connected device already shows that the
    // proxy was rewritten.
    const DeviceSessionIntfPtr device = GetParam().create(*m_factory);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isConnected());
    EXPECT_NE(device->getPeerAddress().find("remote address = 127.0.0.1:"), std::string::npos)
        << device->getPeerAddress();
    // The default of pairFactory, passed from the factory to the device.
    EXPECT_EQ(device->getTimeout(), 3000);
    // The one peer the factory's answer named was paired, over the connection the factory dialled
    // (the pairing is one-way, so it is waited for).
    const std::vector<SenderSimulator::Peer*> peers = m_simulator->devicePeers();
    // Asserted before front() is used, which needs a non-empty list; exactly one also rules out a
    // second device made on the sender.
    ASSERT_EQ(peers.size(), 1u);
    ASSERT_TRUE(peers.front()->waitForCall("connectRemoteSession"));
    const std::vector<SenderSimulator::Pairing> pairings = peers.front()->pairings();
    ASSERT_EQ(pairings.size(), 1u);
    ASSERT_TRUE(pairings.front().connection);
    EXPECT_EQ(pairings.front().connection->type(), "ssl");
    // The creation is the last call recorded, so the factory asked the sender nothing further
    // after it.
    EXPECT_EQ(m_simulator->factory().calls().back(), GetParam().senderOperation);
}

TEST_P(DeviceCreationTest, ANullAnswerFailsTheCreation)
{
    pairFactory();
    m_simulator->answerNull({GetParam().senderOperation});
    // Started after the pairing, so only lines from the creation itself are captured.
    LogCapture log(Utilities::Log::ERROR);
    // The audio and microphone creations turn a null answer into their own exception and log no
    // error. The other four let the null handle exception through and log one line.
    if (GetParam().nullAnswer != nullptr) {
        try {
            GetParam().create(*m_factory);
            FAIL() << "no exception";
        } catch (const OrvCore::ReceiverSessionException& ex) {
            EXPECT_STREQ(ex.what(), GetParam().nullAnswer);
        }
        EXPECT_TRUE(errorLines(log).empty());
    } else {
        EXPECT_THROW(GetParam().create(*m_factory), IceUtil::NullHandleException);
        EXPECT_EQ(errorLines(log).size(), 1u);
    }
}

TEST_P(DeviceCreationTest, TheSendersRefusalReachesTheCaller)
{
    pairFactory();
    m_simulator->factory().failWith(GetParam().senderOperation, [] { throw OrvCore::SessionAuthorizeException(); });
    // Captures at the default level, because the USB row looks for a debug line that an error-only
    // capture would miss.
    LogCapture log;
    EXPECT_THROW(GetParam().create(*m_factory), OrvCore::SessionAuthorizeException);
    // An unauthorized USB session is logged for debugging only, yet the exception reaches the
    // caller just as for the other kinds.
    if (GetParam().refusalAtDebugOnly) {
        EXPECT_TRUE(errorLines(log).empty());
        EXPECT_TRUE(log.anyLineHolds("DEBUG - OrvCore::ReceiverSessionIce::createPhysicalUsbDevice - "
                                     "ReceiverSessionIce::createPhysicalUsbDevice() USB session not authorized!"));
    } else {
        EXPECT_EQ(errorLines(log).size(), 1u);
    }
}

TEST_P(DeviceCreationTest, AMissingOperationIsLoggedAndReachesTheCaller)
{
    pairFactory();
    m_simulator->dropFactoryOperations({GetParam().senderOperation});
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_THROW(GetParam().create(*m_factory), Ice::OperationNotExistException);
    const std::vector<std::string> lines = errorLines(log);
    // Rows without the detailed form end here with their single line.
    if (!GetParam().fourLinesForMissingOperation) {
        EXPECT_EQ(lines.size(), 1u);
        return;
    }
    // Has to be an ASSERT: the checks below index up to lines[3].
    ASSERT_EQ(lines.size(), 4u);
    const std::string text = GetParam().lineText;
    // The first line is the general one and must not have "exception" right after the row's text;
    // id, operation and facet follow in this fixed order.
    EXPECT_EQ(lines[0].find(text + "exception"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(text + "exception id SenderDeviceFactory"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(text + "exception operation " + GetParam().senderOperation), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(text + "exception facet "), std::string::npos) << lines[3];
}

INSTANTIATE_TEST_SUITE_P(Members, DeviceCreationTest, ::testing::ValuesIn(kCreations),
                         [](const ::testing::TestParamInfo<Creation>& info) { return std::string(info.param.name); });

class ReceiverSessionIceTest : public ::testing::Test, public FactoryFixture {};

TEST_F(ReceiverSessionIceTest, AFreshFactoryNamesItselfAndSupportsOneKind)
{
    EXPECT_EQ(m_factory->getSessionName(), "ReceiverSessionIce");
    ASSERT_EQ(m_factory->getSupportedDeviceTypes().size(), 1u);
    // The receiver's own number for the kind is 9, while the servant reports the same kind to the
    // sender as 10.
    EXPECT_EQ(static_cast<int>(m_factory->getSupportedDeviceTypes().front()), 9);
    // The handle keeps the servant alive while the raw pointer from the cast is in use.
    const Ice::ObjectPtr local = m_factory->getLocalObject();
    auto* servant = dynamic_cast<OrvCore::ReceiverSessionIceImpl*>(local.get());
    ASSERT_NE(servant, nullptr);
    EXPECT_EQ(servant->getSupportedDeviceTypes(), std::vector<Ice::Int>{10});
    EXPECT_FALSE(m_factory->isConnected());
    // The same text is a refused case in the parsePeerAddress table below.
    EXPECT_EQ(m_factory->getPeerAddress(), "disconnected");
}

TEST_F(ReceiverSessionIceTest, TheSmartcardIsNeverMadeAndTheSenderNeverAsked)
{
    pairFactory();
    const std::size_t before = m_simulator->factory().calls().size();
    // The result is a null handle and no exception, so a caller has to test it before use.
    EXPECT_FALSE(m_factory->createSmartcardDeviceTransport());
    EXPECT_EQ(m_simulator->factory().calls().size(), before);
}

TEST_F(ReceiverSessionIceTest, EachDeviceRunsItsCallbackOnceWhenTheSenderEndsItsPairing)
{
    pairFactory();
    // No device is made before this, so the three creations account for all three peers checked
    // below.
    m_factory->createClipboardDevice();
    m_factory->createPhysicalUsbDevice();
    m_factory->createPhysicalAudioDevice();
    std::atomic<int> calls{0};
    // Set after the devices exist: the callback has to reach those already made.
    m_factory->setDeviceCallbacks([&calls] { ++calls; });
    const std::vector<SenderSimulator::Peer*> peers = m_simulator->devicePeers();
    ASSERT_EQ(peers.size(), 3u);
    ASSERT_TRUE(peers[1]->waitForCall("connectRemoteSession"));
    // Two-way: the receiver has handled it when the call returns.
    peers[1]->pairings().front().back->disconnectRemoteSession();
    // Only one of the three pairings was ended, so a count of 1 also shows that the other two
    // devices stayed quiet.
    EXPECT_EQ(calls.load(), 1);
    // A repeated disconnect from the sender must not run the callback again.
    peers[1]->pairings().front().back->disconnectRemoteSession();
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(ReceiverSessionIceTest, GetProxyPointsAtTheRemoteAddressOfTheFactorysConnection)
{
    pairFactory();
    // The first -t marks the proxy as two-way; the one after the port is the endpoint's timeout,
    // which the rewrite must carry over.
    const Ice::ObjectPrx advertised = m_communicator->stringToProxy("device -t:ssl -h 198.51.100.4 -p 5061 -t 700");
    const std::string rewritten = m_factory->getProxy(advertised)->ice_toString();
    const std::string endpoint = m_simulator->endpoint("ssl");
    const std::string port = endpoint.substr(endpoint.find(" -p ") + 4,
                                             endpoint.find(' ', endpoint.find(" -p ") + 4) - endpoint.find(" -p ") - 4);
    EXPECT_NE(rewritten.find("-h 127.0.0.1 -p " + port), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("-t 700"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("198.51.100.4"), std::string::npos) << rewritten;
    EXPECT_THROW(m_factory->getProxy(nullptr), IceUtil::NullHandleException);
}

// An unpaired factory has no connection to take an address from, so the call throws and does not
// hand back the advertised proxy unchanged.
TEST_F(ReceiverSessionIceTest, GetProxyOfAnUnpairedFactoryIsRefused)
{
    EXPECT_THROW(m_factory->getProxy(m_communicator->stringToProxy("device:tcp -h 198.51.100.4 -p 5061")),
                 Utilities::Exception);
}

// The description of a real IPv6 loopback connection, read as getProxy reads it.
TEST(PeerAddressTest, AnIpv6ConnectionDescriptionGivesAQuotedHost)
{
    Ice::CommunicatorHolder server(Ice::initialize());
    Ice::ObjectAdapterPtr adapter;
    try {
        // Port 0 lets the system choose a free one, so parallel runs do not collide; the real port
        // is read back from the adapter's endpoints.
        adapter = server->createObjectAdapterWithEndpoints("V6", "tcp -h \"::1\" -p 0");
    } catch (const Ice::SocketException& ex) {
        // A machine without IPv6 loopback skips the test, since the failure would say nothing
        // about the parsing.
        GTEST_SKIP() << "no IPv6 loopback: " << ex.what();
    }
    adapter->activate();
    Ice::CommunicatorHolder client(Ice::initialize());
    // No servant named "target" is needed: asking for the connection opens it without sending a
    // request to an object. The timeout keeps a stuck connect from hanging the test.
    const Ice::ObjectPrx target =
        client->stringToProxy("target:" + adapter->getEndpoints().front()->toString())->ice_timeout(5000);
    const std::string description = target->ice_getConnection()->toString();
    std::string host;
    std::string port;
    ReceiverSessionIce::parsePeerAddress(description, host, port);
    // The description holds the address without quotes. They are needed again in the rewritten
    // proxy, where a bare colon would separate endpoints.
    EXPECT_EQ(host, "::1") << description;
    const std::string endpoint = adapter->getEndpoints().front()->toString();
    EXPECT_NE(endpoint.find("-p " + port), std::string::npos) << description;
    const Ice::ObjectPrx rewritten = Utilities::IceProxyBuilder::replaceHostAndPort(
        client->stringToProxy("device:tcp -h 198.51.100.4 -p 5061"), host, port);
    EXPECT_NE(rewritten->ice_toString().find("-h \"::1\" -p " + port), std::string::npos) << rewritten->ice_toString();
}

// One connection description with the host and port expected from it; the port is not looked at
// when the host is null.
struct PeerAddressCase {
    const char* name;
    const char* description;
    const char* host; // null: refused
    const char* port;
};

void PrintTo(const PeerAddressCase& test, std::ostream* out)
{
    *out << test.name;
}

class PeerAddressTableTest : public ::testing::TestWithParam<PeerAddressCase> {};

// A refusal must be an exception, not empty strings, which a caller could mistake for an address.
TEST_P(PeerAddressTableTest, ReadsOrRefuses)
{
    std::string host;
    std::string port;
    if (GetParam().host == nullptr) {
        EXPECT_THROW(ReceiverSessionIce::parsePeerAddress(GetParam().description, host, port), Utilities::Exception);
        return;
    }
    ReceiverSessionIce::parsePeerAddress(GetParam().description, host, port);
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
}

// The local and remote ports differ in the readable cases, so reading the wrong half would show.
// The last colon divides host from port: "fe80::2%eth0:4000" gives "fe80::2%eth0" and "4000". Zone
// and brackets stay part of the host. The refused cases are a text without any address and one
// whose remote address is empty.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, PeerAddressTableTest,
    ::testing::Values(
        PeerAddressCase{"Ipv4", "local address = 192.0.2.5:50123\nremote address = 192.0.2.7:4000", "192.0.2.7",
                        "4000"},
        PeerAddressCase{"Ipv6WithZone", "local address = fe80::1%eth0:50123\nremote address = fe80::2%eth0:4000",
                        "fe80::2%eth0", "4000"},
        PeerAddressCase{"Bracketed", "local address = [::1]:1\nremote address = [::1]:4000", "[::1]", "4000"},
        PeerAddressCase{"Unpaired", "disconnected", nullptr, nullptr},
        PeerAddressCase{"NoPort", "local address = 192.0.2.5:1\nremote address = ", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<PeerAddressCase>& info) { return std::string(info.param.name); });

// Runs the six creations that ask the sender one after another from the UI thread's event loop
// while a 5 ms probe timer notes the longest gap between its ticks: the longest stall.
class UiStallTest : public ::testing::Test, public FactoryFixture {
protected:
    // Adds to *failures without resetting it, so the caller passes a counter set to 0. It needs a
    // QCoreApplication to exist already, since exec runs its event loop.
    qint64 longestStallDuringCreations(int* failures)
    {
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer probe;
        probe.setInterval(5);
        // restart returns the time since the previous tick and begins the next measurement. A
        // creation blocks this thread, so the tick after it comes late by the whole wait.
        QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        std::size_t next = 0;
        QTimer step;
        // Single-shot, and armed again only after a creation is done. The 20 ms pause lets the
        // probe tick in between, so two waits of 400 ms count as two stalls of 400 and not as one
        // of 800.
        step.setSingleShot(true);
        step.setInterval(20);
        QObject::connect(&step, &QTimer::timeout, [&] {
            // Quits one step after the last creation, which leaves the probe time to tick and
            // record that creation's stall too.
            if (next == std::size(kCreations)) {
                QCoreApplication::exit(0);
                return;
            }
            // Exceptions are caught here and counted because they must not travel through Qt's
            // event loop; the remaining creations still run.
            try {
                kCreations[next].create(*m_factory);
            } catch (const Ice::Exception&) {
                ++*failures;
            } catch (const std::exception&) {
                ++*failures;
            }
            ++next;
            step.start();
        });
        // Started before the probe so that its first tick has a valid starting point.
        sinceTick.start();
        probe.start();
        step.start();
        QCoreApplication::exec();
        return longest;
    }
};

TEST_F(UiStallTest, ASenderThatNeverAnswersCostsOneTimeOutPerChannel)
{
    // Short, because the test sits through it once for each of the six creations.
    constexpr int kTimeoutMs = 400;
    pairFactory(kTimeoutMs);
    m_simulator->delayFactory(std::chrono::minutes(5));
    int failures = 0;
    QElapsedTimer total;
    total.start();
    const qint64 stall = longestStallDuringCreations(&failures);
    // All six creations must fail; one that succeeded would mean the delay had not reached it.
    EXPECT_EQ(failures, 6);
    // Each stall is one creation waiting for its deadline, never the sender's five minutes; the
    // margin covers a sanitizer build on a loaded machine.
    EXPECT_GE(stall, kTimeoutMs - 50);
    // With 400 ms the longest stall must lie from 350 up to, but not including, 1900 ms. Two
    // time-outs spent in one creation could still fit, which the total below does not exclude
    // either.
    EXPECT_LT(stall, kTimeoutMs + 1500);
    // The upper bound for the whole run is 6 * 1900 = 11400 ms, so the waits may add up but none
    // may last for the sender's delay.
    EXPECT_LT(total.elapsed(), 6 * (kTimeoutMs + 1500));
}

TEST_F(UiStallTest, ASenderThatDelaysStallsTheLoopOnlyForItsDelay)
{
    // Far longer than the delay, so no creation can time out and the stall measured is the
    // sender's delay alone.
    pairFactory(10000);
    m_simulator->delayFactory(std::chrono::milliseconds(150));
    int failures = 0;
    const qint64 stall = longestStallDuringCreations(&failures);
    // Slow answers are still answers: each creation waits for its device and succeeds.
    EXPECT_EQ(failures, 0);
    // Slightly under the 150 ms delay, because the timers count whole milliseconds and need not
    // line up with the start of the wait. The upper bound is the time-out itself, which leaves
    // room for a slow machine.
    EXPECT_GE(stall, 140);
    EXPECT_LT(stall, 10000);
}

} // namespace
