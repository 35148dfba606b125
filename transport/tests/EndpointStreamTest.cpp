// The reliable endpoint end to end: the public socket calls over the library's own core, through
// the seeded UDP relay that drops, duplicates, reorders and delays datagrams. Every byte must
// arrive in order, exactly once. Each case starts the library in a child process of its own (the
// library starts once per process).
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeUdp.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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
    // The figures over the library's own core, through the shared library's set of features: the
    // bytes on the wire are at least what the applications wrote, each way.
    vessaStats clientStats{};
    vessaStats serverStats{};
    if (vessasockstats(client, &clientStats, VESSA_STATS_ALL) != 0 ||
        vessasockstats(server, &serverStats, VESSA_STATS_ALL) != 0) {
        return 18;
    }
    if (clientStats.egressTxBytes < sent.size() || serverStats.ingressRxBytes < sent.size() ||
        serverStats.egressTxBytes < answer.size() || clientStats.egressTxPackets == 0) {
        fprintf(stderr, "client sent %llu bytes in %u packets, server received %llu, server sent %llu\n",
                (unsigned long long)clientStats.egressTxBytes, clientStats.egressTxPackets,
                (unsigned long long)serverStats.ingressRxBytes, (unsigned long long)serverStats.egressTxBytes);
        return 19;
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

// The batched road (recvmmsg, sendmmsg with segmentation) and the plain one (a recvmsg or sendmsg a
// datagram) under the same loss: each delivers the stream exactly, and each moved the datagrams
// through its own calls only.
struct RoadCase {
    std::string name;
    bool batched;
    LinkImpairment impairment;
};

int roadBody(const RoadCase& c)
{
    bridgeUdpSetBatching(c.batched ? 1 : 0);
    bridgeUdpCounters_t before{};
    bridgeUdpGetCounters(&before);
    int rc = streamBody(StreamCase{c.name, c.impairment, 1u << 20});
    if (rc != 0) {
        return rc;
    }
    bridgeUdpCounters_t after{};
    bridgeUdpGetCounters(&after);
    const uint64_t batchedCalls =
        (after.batchedSendCalls - before.batchedSendCalls) + (after.batchedReceiveCalls - before.batchedReceiveCalls);
    const uint64_t plainSends = after.plainSendCalls - before.plainSendCalls;
    const uint64_t plainReceives = after.plainReceiveCalls - before.plainReceiveCalls;
    fprintf(stderr, "batched calls %llu, plain sends %llu, plain receives %llu, datagrams sent %llu, received %llu\n",
            (unsigned long long)batchedCalls, (unsigned long long)plainSends, (unsigned long long)plainReceives,
            (unsigned long long)(after.datagramsSent - before.datagramsSent),
            (unsigned long long)(after.datagramsReceived - before.datagramsReceived));
    if (c.batched) {
        return batchedCalls > 0 ? 0 : 20;
    }
    return batchedCalls == 0 && plainSends > 0 && plainReceives > 0 ? 0 : 21;
}

class DatagramRoadTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(DatagramRoadTest, EitherRoadDeliversTheStreamUnderLoss)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(roadBody(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, DatagramRoadTest,
                         ::testing::Values(RoadCase{"batched", true, impaired(7, 500, 100, 100, 200)},
                                           RoadCase{"plain", false, impaired(7, 500, 100, 100, 200)}),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return info.param.name; });

// Short batches: the kernel takes only the front of a batch (a partial sendmmsg), and after every
// other such cut refuses the rest with a full send buffer (EAGAIN in the middle of the batch); the
// plain road's sends are refused now and then. Whatever the layer dropped is the reliable endpoint's to send again:
// the stream still arrives whole. The calls are the system's, cut short, so what is reported sent
// was sent.
// Every other call of more than one datagram is cut short, counted apart from the calls of one: a
// sender whose calls of one and of many take turns must still meet the cut.
std::atomic<uint64_t> g_manyCalls{0}, g_batches{0}, g_partial{0}, g_refusedMidBatch{0}, g_oneCalls{0}, g_refusedOne{0};
std::atomic<bool> g_afterPartial{false};

int shortSendMany(int fd, struct mmsghdr* messages, unsigned count, int flags)
{
    ++g_manyCalls;
    if (g_afterPartial.exchange(false) && g_partial % 2 == 0) {
        // The rest of the batch the previous call cut short.
        ++g_refusedMidBatch;
        errno = EAGAIN;
        return -1;
    }
    if (count > 1 && ++g_batches % 2 == 1) {
        int sent = sendmmsg(fd, messages, count / 2, flags);
        if (sent > 0) {
            ++g_partial;
            g_afterPartial = true;
        }
        return sent;
    }
    return sendmmsg(fd, messages, count, flags);
}

ssize_t shortSendOne(int fd, const struct msghdr* message, int flags)
{
    if (++g_oneCalls % 25 == 0) {
        ++g_refusedOne;
        errno = EAGAIN;
        return -1;
    }
    return sendmsg(fd, message, flags);
}

int shortBatchBody(bool batched)
{
    bridgeUdpSetBatching(batched ? 1 : 0);
    const bridgeUdpCalls_t calls = {shortSendMany, shortSendOne};
    bridgeUdpSetCalls(&calls);
    int rc = streamBody(StreamCase{"short", impaired(8, 0, 0, 0, 0), 1u << 20});
    bridgeUdpSetCalls(nullptr);
    fprintf(stderr,
            "batched calls %llu: %llu cut short, %llu refused after a short one; plain sends %llu, %llu refused\n",
            (unsigned long long)g_manyCalls.load(), (unsigned long long)g_partial.load(),
            (unsigned long long)g_refusedMidBatch.load(), (unsigned long long)g_oneCalls.load(),
            (unsigned long long)g_refusedOne.load());
    if (rc != 0) {
        return rc;
    }
    if (batched) {
        return g_partial > 0 && g_refusedMidBatch > 0 ? 0 : 22;
    }
    return g_refusedOne > 0 ? 0 : 23;
}

class ShortBatchTest : public ::testing::TestWithParam<bool> {};

TEST_P(ShortBatchTest, ACutShortOrRefusedSendLosesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(shortBatchBody(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, ShortBatchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "batched" : "plain"; });

} // namespace
