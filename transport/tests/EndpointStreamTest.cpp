// The reliable endpoint end to end: the public socket calls over the library's own core, through
// the seeded UDP relay that drops, duplicates, reorders and delays datagrams. Every byte must
// arrive in order, exactly once. Each case starts the library in a child process of its own (the
// library starts once per process).
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace VessaTesting;

struct StreamCase {
    std::string name;
    LinkImpairment impairment;
    size_t bytes;
};

LinkImpairment impaired(uint32_t seed, uint32_t drop, uint32_t duplicate, uint32_t reorder, uint32_t delayUs)
{
    LinkImpairment i;
    i.seed = seed;
    i.dropPer10k = drop;
    i.duplicatePer10k = duplicate;
    i.reorderPer10k = reorder;
    i.delayUs = delayUs;
    return i;
}

// Exit codes tell which step failed.
int streamBody(const StreamCase& c)
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return 10;
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return 11;
    }
    UdpRelay relay(loopbackAddress(boundPort(listener)), c.impairment);
    sockaddr_in via = relay.clientFacingAddress();
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (client == nullptr) {
        return 12;
    }
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    if (connected.get() != 0 || server == nullptr) {
        return 13;
    }
    std::vector<uint8_t> sent = patternBytes(c.bytes, 31);
    std::vector<uint8_t> answer = patternBytes(c.bytes / 8, 32);
    auto received = std::async(std::launch::async, [&] { return readExactly(server, sent.size()); });
    auto answered = std::async(std::launch::async, [&] { return sendAll(server, answer.data(), answer.size(), 1400); });
    if (!sendAll(client, sent.data(), sent.size(), 65536)) {
        return 14;
    }
    if (received.get() != sent) {
        return 15;
    }
    if (!answered.get() || readExactly(client, answer.size()) != answer) {
        return 16;
    }
    vessaClose(client);
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : 17;
}

class EndpointStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(EndpointStreamTest, EveryByteInOrderThroughTheRelay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(streamBody(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Loss, EndpointStreamTest,
                         ::testing::Values(StreamCase{"clean", impaired(1, 0, 0, 0, 0), 2u << 20},
                                           StreamCase{"loss1pct", impaired(3, 100, 50, 50, 200), 1u << 20},
                                           StreamCase{"loss5pct", impaired(4, 500, 100, 100, 200), 1u << 20},
                                           StreamCase{"loss10pct", impaired(5, 1000, 200, 200, 500), 512u << 10}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

} // namespace
