// Ice calls over the plug-in through the transport tests' seeded loss relay: every call must
// complete with its own reply, unaltered, while the link drops datagrams.
#include "transport/tests/testing/UdpRelay.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <VessaEcho.h>

#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>

#include <ostream>
#include <sstream>

namespace {

class EchoI : public VessaSocketTest::Echo {
public:
    VessaSocketTest::Bytes reflect(const VessaSocketTest::Bytes& data, const Ice::Current&) override { return data; }
    void sink(const VessaSocketTest::Bytes&, const Ice::Current&) override {}
    Ice::Long waitReceived(Ice::Long, Ice::Int, const Ice::Current&) override { return 0; }
};

struct LossCase {
    const char* name;
    uint32_t dropPer10k;
    uint32_t seed;
};

// Cases are shown by name in test listings.
void PrintTo(const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

class LossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossTest, CallsCompleteCorrectly)
{
    ASSERT_EQ(VessaSocketTesting::keepTransportRunning(), "");
    Ice::InitializationData init;
    init.properties = VessaSocketTesting::pluginProperties();
    init.properties->setProperty("Ice.Default.Timeout", "30000");
    // The relay outlives both communicators, so that their connection can close through it.
    std::unique_ptr<VessaTesting::UdpRelay> relay;
    Ice::CommunicatorHolder server(Ice::initialize(init));
    Ice::CommunicatorHolder client(Ice::initialize(init));

    Ice::ObjectAdapterPtr adapter = server->createObjectAdapterWithEndpoints("Echo", "vessasocket -h 127.0.0.1 -p 0");
    adapter->add(new EchoI, Ice::stringToIdentity("echo"));
    adapter->activate();
    Ice::IPEndpointInfoPtr listening = Ice::IPEndpointInfoPtr::dynamicCast(adapter->getEndpoints().at(0)->getInfo());
    ASSERT_TRUE(listening);

    sockaddr_in serverAddress = {};
    serverAddress.sin_family = AF_INET;
    serverAddress.sin_port = htons(static_cast<uint16_t>(listening->port));
    serverAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    VessaTesting::LinkImpairment impairment;
    impairment.seed = GetParam().seed;
    impairment.dropPer10k = GetParam().dropPer10k;
    relay.reset(new VessaTesting::UdpRelay(serverAddress, impairment));

    std::ostringstream text;
    text << "echo:vessasocket -h 127.0.0.1 -p " << ntohs(relay->clientFacingAddress().sin_port);
    VessaSocketTest::EchoPrx echo = VessaSocketTest::EchoPrx::uncheckedCast(client->stringToProxy(text.str()));

    // Few calls, some spanning many datagrams: each loss costs a retransmission time-out, and the
    // case has to stay short.
    for (int call = 0; call < 12; ++call) {
        VessaSocketTest::Bytes data(static_cast<size_t>(1 + call * 1500));
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<Ice::Byte>(i * 7 + static_cast<size_t>(call));
        }
        ASSERT_TRUE(echo->reflect(data) == data) << "call " << call;
    }
    if (GetParam().dropPer10k > 0) {
        EXPECT_GT(relay->counts().dropped, 0u) << "the relay must actually have dropped datagrams";
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, LossTest,
                         ::testing::Values(LossCase{"NoLoss", 0, 1}, LossCase{"FivePercentLoss", 500, 17}),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

} // namespace
