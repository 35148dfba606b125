// Ice's own kind of echo and operations suite between two communicators on 127.0.0.1, run over
// tcp and again over each of the plug-in's protocols, plain and with TLS above the transport.
#include "core/LegacyProtocol/testing/TestPki.h"
#include "vessasocket/src/tests/testing/LoopbackTransport.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <VessaEcho.h>

#include <Ice/Ice.h>
#include <IceSSL/ConnectionInfo.h>
#include <IceUtil/Monitor.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using LegacyProtocol::Testing::TestPki;

uint64_t digest(const VessaSocketTest::Bytes& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (Ice::Byte b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

// The number a payload carries in its first four bytes (little-endian); 0 for a shorter one.
uint32_t payloadNumber(const VessaSocketTest::Bytes& bytes)
{
    uint32_t n = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        n |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return n;
}

class EchoI : public VessaSocketTest::Echo, private IceUtil::Monitor<IceUtil::Mutex> {
public:
    EchoI() : m_received(0) {}

    VessaSocketTest::Bytes reflect(const VessaSocketTest::Bytes& data, const Ice::Current&) override { return data; }

    void sink(const VessaSocketTest::Bytes& data, const Ice::Current&) override
    {
        Lock lock(*this);
        m_received += static_cast<Ice::Long>(data.size());
        // Requests may be dispatched on several threads at once, so they are told apart by the
        // number they carry rather than by their order.
        m_digests[payloadNumber(data)].push_back(digest(data));
        notifyAll();
    }

    Ice::Long waitReceived(Ice::Long expected, Ice::Int timeoutMs, const Ice::Current&) override
    {
        Lock lock(*this);
        const IceUtil::Time deadline =
            IceUtil::Time::now(IceUtil::Time::Monotonic) + IceUtil::Time::milliSeconds(timeoutMs);
        while (m_received < expected) {
            const IceUtil::Time left = deadline - IceUtil::Time::now(IceUtil::Time::Monotonic);
            if (left <= IceUtil::Time() || !timedWait(left)) {
                break;
            }
        }
        return m_received;
    }

    // The digest of every payload sink was given, by the number in its first four bytes.
    std::map<uint32_t, std::vector<uint64_t>> digests()
    {
        Lock lock(*this);
        return m_digests;
    }

private:
    Ice::Long m_received;
    std::map<uint32_t, std::vector<uint64_t>> m_digests;
};

struct SuiteProtocol {
    const char* name;
    bool tls;
    bool transport; // the plug-in's protocols
    bool inMemory;  // over the in-memory stand-in of the transport library
    const char* label;
};

// Cases are shown by name in test listings.
void PrintTo(const SuiteProtocol& c, std::ostream* os)
{
    *os << c.label;
}

VessaSocketTest::Bytes pattern(size_t size, unsigned seed)
{
    VessaSocketTest::Bytes bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<Ice::Byte>(x >> 24);
    }
    return bytes;
}

// A payload of size bytes (at least 4) that starts with its number.
VessaSocketTest::Bytes numbered(size_t size, uint32_t number)
{
    VessaSocketTest::Bytes bytes = pattern(size, number + 7);
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<Ice::Byte>(number >> (8 * i));
    }
    return bytes;
}

class IceSuiteTest : public ::testing::TestWithParam<SuiteProtocol> {
protected:
    // Certificates are made once per test program, and only for the TLS rows.
    static void makePki()
    {
        if (s_pki) {
            return;
        }
        s_pki.reset(new TestPki);
        s_ca = s_pki->makeCa("ca", "Suite CA", TestPki::KeyType::EcP256);
        s_server = s_pki->makeLeaf("server", s_ca, "127.0.0.1", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256);
        s_client = s_pki->makeLeaf("client", s_ca, "client", {"DNS:client"}, TestPki::KeyType::EcP256);
    }
    static void TearDownTestSuite() { s_pki.reset(); }

    Ice::PropertiesPtr properties(const TestPki::Credential& identity) const
    {
        const SuiteProtocol& p = GetParam();
        Ice::PropertiesPtr props = p.transport ? VessaSocketTesting::pluginProperties() : Ice::createProperties();
        if (p.tls) {
            Ice::PropertiesPtr tls = TestPki::tlsProperties(s_ca, &identity);
            Ice::PropertyDict all = tls->getPropertiesForPrefix("");
            for (Ice::PropertyDict::const_iterator i = all.begin(); i != all.end(); ++i) {
                props->setProperty(i->first, i->second);
            }
        }
        props->setProperty("Ice.Default.EncodingVersion", "1.0");
        props->setProperty("Ice.MessageSizeMax", "32768");
        props->setProperty("Ice.Warn.Connections", "0");
        props->setProperty("Ice.ThreadPool.Server.Size", "4");
        props->setProperty("Ice.ThreadPool.Client.Size", "4");
        props->setProperty("Ice.Default.Timeout", "20000");
        return props;
    }

    void SetUp() override
    {
        if (GetParam().tls) {
            makePki();
        }
        if (GetParam().inMemory) {
            m_loopback.reset(new VessaSocketTesting::LoopbackTransport);
        } else if (GetParam().transport) {
            ASSERT_EQ(VessaSocketTesting::keepTransportRunning(), "");
        }
        Ice::InitializationData server;
        server.properties = properties(s_server);
        m_server = Ice::initialize(server);
        Ice::InitializationData client;
        client.properties = properties(s_client);
        m_client = Ice::initialize(client);

        m_adapter =
            m_server->createObjectAdapterWithEndpoints("Echo", std::string(GetParam().name) + " -h 127.0.0.1 -p 0");
        m_servant = new EchoI;
        m_adapter->add(m_servant, Ice::stringToIdentity("echo"));
        m_adapter->activate();
        const std::string text = m_server->proxyToString(m_adapter->createProxy(Ice::stringToIdentity("echo")));
        m_echo = VessaSocketTest::EchoPrx::uncheckedCast(m_client->stringToProxy(text));
    }

    void TearDown() override
    {
        if (m_client) {
            m_client->destroy();
        }
        if (m_server) {
            m_server->destroy();
        }
        if (m_loopback) {
            EXPECT_EQ(m_loopback->openSockets(), 0) << "every socket is closed with its communicator";
            m_loopback.reset();
        }
    }

    static std::unique_ptr<TestPki> s_pki;
    static TestPki::Credential s_ca;
    static TestPki::Credential s_server;
    static TestPki::Credential s_client;

    std::unique_ptr<VessaSocketTesting::LoopbackTransport> m_loopback;
    Ice::CommunicatorPtr m_server;
    Ice::CommunicatorPtr m_client;
    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::Handle<EchoI> m_servant;
    VessaSocketTest::EchoPrx m_echo;
};

std::unique_ptr<TestPki> IceSuiteTest::s_pki;
TestPki::Credential IceSuiteTest::s_ca;
TestPki::Credential IceSuiteTest::s_server;
TestPki::Credential IceSuiteTest::s_client;

// Sizes around the write chunk of 65536 bytes and far beyond it; 16 MiB has a case of its own to
// keep each case short.
TEST_P(IceSuiteTest, EchoesPayloadsFromEmptyTo1MiB)
{
    const size_t sizes[] = {0, 1, 1023, 65535, 65536, 65537, 200000, 1 << 20};
    for (size_t size : sizes) {
        const VessaSocketTest::Bytes data = pattern(size, static_cast<unsigned>(size));
        const VessaSocketTest::Bytes back = m_echo->reflect(data);
        ASSERT_EQ(back.size(), size);
        EXPECT_TRUE(back == data) << size << " bytes came back altered";
    }
}

TEST_P(IceSuiteTest, Echoes16MiB)
{
    const VessaSocketTest::Bytes data = pattern(16 << 20, 16);
    const VessaSocketTest::Bytes back = m_echo->reflect(data);
    ASSERT_EQ(back.size(), data.size());
    EXPECT_TRUE(back == data);
}

TEST_P(IceSuiteTest, ManyConcurrentCallsEachGetTheirOwnReply)
{
    const int calls = 64;
    std::vector<Ice::AsyncResultPtr> results;
    std::vector<VessaSocketTest::Bytes> sent;
    for (int i = 0; i < calls; ++i) {
        sent.push_back(pattern(4096 + static_cast<size_t>(i) * 97, static_cast<unsigned>(i)));
        results.push_back(m_echo->begin_reflect(sent.back()));
    }
    for (int i = 0; i < calls; ++i) {
        EXPECT_TRUE(m_echo->end_reflect(results[i]) == sent[i]) << "call " << i;
    }
}

TEST_P(IceSuiteTest, OnewayBurstArrivesInFull)
{
    VessaSocketTest::EchoPrx oneway = m_echo->ice_oneway();
    const int messages = 200;
    const size_t size = 1000;
    for (int i = 0; i < messages; ++i) {
        oneway->sink(pattern(size, static_cast<unsigned>(i)));
    }
    const Ice::Long expected = static_cast<Ice::Long>(messages) * static_cast<Ice::Long>(size);
    EXPECT_EQ(m_echo->waitReceived(expected, 15000), expected);
}

// Small twoway calls on one thread while another streams large oneway requests over the same
// connection: the two kinds of message take turns on the transport, the write side meets a full
// send window while replies are being read, and each reply must still be the caller's own and
// every oneway request arrive once, whole and unaltered.
TEST_P(IceSuiteTest, TwowayCallsAmidAOnewayStreamStayByteExact)
{
    m_echo->ice_ping();
    VessaSocketTest::EchoPrx oneway = m_echo->ice_oneway();
    ASSERT_EQ(oneway->ice_getConnection(), m_echo->ice_getCachedConnection()) << "both kinds share the connection";
    const uint32_t requests = 128;
    const size_t size = 16 * 1024;
    std::string streamFailure;
    std::thread streamer([&] {
        try {
            for (uint32_t i = 0; i < requests; ++i) {
                oneway->sink(numbered(size, i));
            }
        } catch (const Ice::Exception& ex) {
            streamFailure = ex.what();
        }
    });
    int wrong = 0;
    for (int call = 0; call < 200 && wrong == 0; ++call) {
        const VessaSocketTest::Bytes data = pattern(64 + static_cast<size_t>(call % 7), 1000 + call);
        try {
            if (m_echo->reflect(data) != data) {
                ADD_FAILURE() << "call " << call << " came back altered or was another call's reply";
                ++wrong;
            }
        } catch (const Ice::Exception& ex) {
            ADD_FAILURE() << "call " << call << ": " << ex.what();
            ++wrong;
        }
    }
    streamer.join();
    ASSERT_EQ(streamFailure, "");
    const Ice::Long expected = static_cast<Ice::Long>(requests) * static_cast<Ice::Long>(size);
    ASSERT_EQ(m_echo->waitReceived(expected, 15000), expected);
    const std::map<uint32_t, std::vector<uint64_t>> got = m_servant->digests();
    ASSERT_EQ(got.size(), requests);
    for (uint32_t i = 0; i < requests; ++i) {
        const auto found = got.find(i);
        ASSERT_NE(found, got.end()) << "request " << i << " is missing";
        EXPECT_EQ(found->second, std::vector<uint64_t>(1, digest(numbered(size, i)))) << "request " << i;
    }
}

TEST_P(IceSuiteTest, ConnectionCloseAndReopen)
{
    const VessaSocketTest::Bytes data = pattern(70000, 7);
    Ice::ConnectionPtr previous;
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(m_echo->reflect(data) == data) << "round " << round;
        Ice::ConnectionPtr connection = m_echo->ice_getCachedConnection();
        ASSERT_TRUE(connection);
        EXPECT_NE(connection, previous) << "a new connection after close";
        connection->close(Ice::ConnectionCloseGracefullyWithWait);
        previous = connection;
    }
    EXPECT_TRUE(m_echo->reflect(data) == data);
}

TEST_P(IceSuiteTest, ConnectionInfoNamesBothEnds)
{
    m_echo->ice_ping();
    Ice::ConnectionInfoPtr info = m_echo->ice_getConnection()->getInfo();
    EXPECT_EQ(static_cast<bool>(IceSSL::ConnectionInfoPtr::dynamicCast(info)), GetParam().tls);
    while (info->underlying) {
        info = info->underlying;
    }
    Ice::IPConnectionInfoPtr ip = Ice::IPConnectionInfoPtr::dynamicCast(info);
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->remoteAddress, "127.0.0.1");
    EXPECT_GT(ip->remotePort, 0);
    EXPECT_GT(ip->localPort, 0);
}

std::string protocolName(const ::testing::TestParamInfo<SuiteProtocol>& info)
{
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Tcp, IceSuiteTest,
                         ::testing::Values(SuiteProtocol{"tcp", false, false, false, "tcp"},
                                           SuiteProtocol{"ssl", true, false, false, "ssl"}),
                         protocolName);

// The same suite over the plug-in's three protocols on the transport library itself.
INSTANTIATE_TEST_SUITE_P(Transport, IceSuiteTest,
                         ::testing::Values(SuiteProtocol{"vessasocket", false, true, false, "vessasocket"},
                                           SuiteProtocol{"vessassl", true, true, false, "vessassl"},
                                           SuiteProtocol{"vessatls", true, true, false, "vessatls"}),
                         protocolName);

// The plug-in's threads under Ice's thread pools over the in-memory stand-in of the transport:
// the plug-in's own share of the suite, whatever state the transport library is in.
INSTANTIATE_TEST_SUITE_P(InMemory, IceSuiteTest,
                         ::testing::Values(SuiteProtocol{"vessasocket", false, true, true, "vessasocket"},
                                           SuiteProtocol{"vessatls", true, true, true, "vessatls"}),
                         protocolName);

} // namespace
