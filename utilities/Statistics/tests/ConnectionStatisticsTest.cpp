/*
 * Checks the connection byte counters against real Ice traffic over the loopback interface, then
 * the arithmetic and the framebuffer count without a network. The fixture starts an echo server
 * and a client in one process, and send makes one round trip of a chosen size. Ice connects on the
 * first call, so the tests send something before they build a provider, which needs an existing
 * metrics entry for the host.
 */
#include "utilities/Exception.h"
#include "utilities/Statistics/ConnectionStatisticsProvider.h"
#include "utilities/Statistics/IceConnectionStatistics.h"

#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Utilities::ConnectionStatisticsProvider;
using Utilities::IceConnectionStatistics;

// Returns what it is sent.
class EchoServant : public Ice::Blobject {
public:
    // The input is a complete encapsulation, so returning it unchanged is also a valid reply, and
    // bytes flow in both directions in like amounts.
    bool ice_invoke(const std::vector<Ice::Byte>& in, std::vector<Ice::Byte>& out, const Ice::Current&) override
    {
        out = in;
        return true;
    }
};

Ice::PropertiesPtr metricsProperties()
{
    Ice::PropertiesPtr properties = Ice::createProperties();
    properties->setProperty("Ice.Admin.Enabled", "1");
    properties->setProperty("Ice.Admin.Facets", "Metrics");
    properties->setProperty("IceMX.Metrics.MetricsByRemoteHost.Map.Connection.GroupBy", "remoteHost");
    return properties;
}

Ice::CommunicatorPtr communicator(const Ice::PropertiesPtr& properties)
{
    Ice::InitializationData data;
    data.properties = properties;
    return Ice::initialize(data);
}

// A server and a client communicator on 127.0.0.1, both with the metrics facet.
class ConnectionStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = communicator(metricsProperties());
        // Port 0 lets the system pick a free port, so parallel runs do not collide.
        Ice::ObjectAdapterPtr adapter = m_server->createObjectAdapterWithEndpoints("Echo", "tcp -h 127.0.0.1 -p 0");
        adapter->add(new EchoServant, Ice::stringToIdentity("echo"));
        adapter->activate();
        m_client = communicator(metricsProperties());
        // The proxy crosses as a string, which carries the chosen port and yields a proxy that
        // belongs to the client communicator. Calls then run through the client's own connection
        // and metrics.
        m_echo = m_client->stringToProxy(m_server->proxyToString(adapter->createProxy(Ice::stringToIdentity("echo"))));
    }
    void TearDown() override
    {
        m_client->destroy();
        m_server->destroy();
    }

    // Sends the given number of payload bytes plus a little framing and waits for the echo. On
    // return the request has been read by the server and the reply by the client, so the counters
    // can be compared.
    void send(std::size_t bytes)
    {
        Ice::OutputStream stream(m_client);
        // ice_invoke expects its parameters as an encapsulation, so the bytes are wrapped in one.
        stream.startEncapsulation();
        stream.write(std::vector<Ice::Byte>(bytes, 0x5a));
        stream.endEncapsulation();
        std::vector<Ice::Byte> in, out;
        stream.finished(in);
        ASSERT_TRUE(m_echo->ice_invoke("echo", Ice::Normal, in, out));
        ASSERT_EQ(out.size(), in.size());
    }

    Ice::CommunicatorPtr m_server;
    Ice::CommunicatorPtr m_client;
    Ice::ObjectPrx m_echo;
};

TEST_F(ConnectionStatisticsTest, TotalsFollowRealTraffic)
{
    send(10000);
    ConnectionStatisticsProvider client(m_client, "127.0.0.1");
    ConnectionStatisticsProvider server(m_server, "127.0.0.1");
    // Reads the same client entry directly, as the reference for the provider's totals.
    IceConnectionStatistics probe(m_client, "127.0.0.1");

    // The first update adds everything the entry counted so far.
    client.updateBandwidthSent();
    client.updateBandwidthReceived();
    const IceMX::ConnectionMetricsPtr entry = probe.getActiveConnMetricsPtr();
    ASSERT_TRUE(entry);
    EXPECT_EQ(client.getBandwidthSent(), static_cast<std::uint64_t>(entry->sentBytes));
    EXPECT_EQ(client.getBandwidthReceived(), static_cast<std::uint64_t>(entry->receivedBytes));
    EXPECT_GE(client.getBandwidthSent(), 10000u);
    EXPECT_GE(client.getBandwidthReceived(), 10000u);
    server.updateBandwidthReceived();
    EXPECT_GE(server.getBandwidthReceived(), 10000u) << "the server has read the whole request";

    const std::uint64_t sentBefore = client.getBandwidthSent();
    const std::uint64_t receivedBefore = client.getBandwidthReceived();
    send(50000);
    client.updateBandwidthSent();
    client.updateBandwidthReceived();
    EXPECT_GE(client.getBandwidthSent() - sentBefore, 50000u);
    // The 50000 bytes gain 11 from the encapsulation and the sequence length, which leaves 189 for
    // the request header before the bound of 50200 is reached.
    EXPECT_LT(client.getBandwidthSent() - sentBefore, 50200u) << "the request header is small";
    EXPECT_GE(client.getBandwidthReceived() - receivedBefore, 50000u);
    const IceMX::ConnectionMetricsPtr after = probe.getActiveConnMetricsPtr();
    EXPECT_EQ(client.getBandwidthSent(), static_cast<std::uint64_t>(after->sentBytes));

    // No new traffic: an update adds nothing.
    client.updateBandwidthSent();
    EXPECT_EQ(client.getBandwidthSent(), static_cast<std::uint64_t>(after->sentBytes));
}

TEST_F(ConnectionStatisticsTest, ConstructionFailures)
{
    send(10);
    auto messageOf = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const Utilities::Exception& e) {
            return e.what();
        }
        return "<no exception>";
    };
    // Ice groups by IP address, so a host name finds nothing.
    EXPECT_EQ(messageOf([&] { ConnectionStatisticsProvider(m_client, "localhost"); }),
              "Utilities::IceConnectionStatistics::IceConnectionStatistics - Unable to find: localhost in metrics");
    // Default properties leave the admin object off, which has to give a different message from a
    // host that is not found.
    Ice::CommunicatorPtr plain = communicator(Ice::createProperties());
    EXPECT_EQ(messageOf([&] { ConnectionStatisticsProvider(plain, "127.0.0.1"); }),
              "Utilities::IceConnectionStatistics::IceConnectionStatistics - Unable to access ICE admin object");
    plain->destroy();
    // The null handle surfaces as Ice's own exception, not as Utilities::Exception, so messageOf
    // would not catch it.
    EXPECT_THROW(ConnectionStatisticsProvider(Ice::CommunicatorPtr(), "127.0.0.1"), IceUtil::NullHandleException);
}

TEST(ConnectionStatisticsArithmetic, TotalsAndReadings)
{
    // The total restarts from the difference when the sum would pass the maximum: max - 5 plus 5
    // still fits, while max - 5 plus 6 gives 6 and not the 0 of plain unsigned wrapping.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct {
        const char* name;
        std::uint64_t total, difference, expected;
    } sums[] = {
        {"plain", 100, 50, 150},
        {"exactlyMax", max - 5, 5, max},
        {"passesMaxRestarts", max - 5, 6, 6},
        {"zero", 7, 0, 7},
    };
    for (const auto& c : sums) {
        EXPECT_EQ(ConnectionStatisticsProvider::addWithRestart(c.total, c.difference), c.expected) << c.name;
    }
    // A reading below the previous one means the entry was made anew, so all of it counts: 300
    // after 1000 gives 300, not -700.
    struct {
        const char* name;
        std::int64_t current, previous;
        std::uint64_t expected;
    } readings[] = {
        {"growth", 1500, 1000, 500},
        {"unchanged", 1000, 1000, 0},
        {"entryRecreatedCountsAfresh", 300, 1000, 300},
    };
    for (const auto& c : readings) {
        EXPECT_EQ(IceConnectionStatistics::readingDifference(c.current, c.previous), c.expected) << c.name;
    }
}

// A provider without a connection and the null provider must behave alike: framebuffer updates are
// summed, with negative steps allowed (3 - 1 = 2), and bandwidth stays 0 after updates.
TEST(ConnectionStatisticsProviderTest, FramebufferCountsAndNullProvider)
{
    Utilities::NullConnectionStatisticsProvider null;
    ConnectionStatisticsProvider sourceless;
    for (Utilities::IConnectionStatisticsProvider* provider :
         std::vector<Utilities::IConnectionStatisticsProvider*>{&null, &sourceless}) {
        provider->incrementFramebufferUpdates(3);
        provider->incrementFramebufferUpdates(-1);
        provider->updateBandwidthReceived();
        provider->updateBandwidthSent();
        EXPECT_EQ(provider->getNumFramebufferUpdates(), 2);
        EXPECT_EQ(provider->getBandwidthReceived(), 0u);
        EXPECT_EQ(provider->getBandwidthSent(), 0u);
    }
}

} // namespace
