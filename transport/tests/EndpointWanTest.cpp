// The reliable endpoint on a long, narrow link (100 Mbit/s, 40 ms round trip, a drop-tail queue of
// one bandwidth-delay product) on the virtual clock of EndpointLink: what the window, the bytes in
// flight and the egress buffer do over a bulk transfer, and how much of the link it fills.
// With VESSA_TIMELINE set in the environment each case prints its timeline.
#include "transport/src/vessaep/vessaepContext.h"
#include "transport/tests/testing/EndpointFixture.h"
#include "transport/tests/testing/EndpointLink.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using VessaTesting::Bytes;
using VessaTesting::EndpointLink;
using VessaTesting::LinkProfile;

const uint64_t kMs = 1000;
const uint64_t kSecond = 1000000;
const uint32_t kMegabits = 100;
const uint32_t kOneWayUs = 20000;
const uint32_t kBdpBytes = kMegabits * 125u * (2u * kOneWayUs / 1000u); // 100 Mbit/s x 40 ms = 500000

struct Sample {
    uint64_t atMs;
    uint32_t cwnd, inFlight, ebmBytes, ssthresh, lossState, rtoCount;
    bool held;
    uint64_t delivered, acks, retransmitted, queueDrops;
};

class EndpointWanTest : public VessaTesting::EndpointFixture {
protected:
    // Moves payload bytes from end 0 to end 1, sampling every sampleMs of virtual time.
    static std::vector<Sample> transfer(EndpointLink& link, size_t payload, uint64_t sampleMs, uint64_t limitUs)
    {
        std::vector<Sample> samples;
        link.write(0, VessaTesting::seededBytes(payload, 7), 1400);
        const uint64_t startUs = link.nowUs();
        uint64_t nextUs = startUs;
        auto& a = link.end(0);
        auto& b = link.end(1);
        link.runUntil(
            [&] {
                if (link.nowUs() >= nextUs) {
                    const auto& c = a.ctx;
                    samples.push_back({(link.nowUs() - startUs) / kMs, c.egressCwnd, c.egressInFlight, c.ebmBytes,
                                       c.cc.ccSsthresh, c.egressLossState, c.egressRtoCount, a.egressHeld,
                                       b.delivered.size(), b.ackUnits, a.retransmitted, a.queueDrops});
                    nextUs += sampleMs * kMs;
                }
                return b.delivered.size() >= payload;
            },
            limitUs);
        return samples;
    }

    static void print(const char* name, const std::vector<Sample>& samples)
    {
        if (std::getenv("VESSA_TIMELINE") == nullptr) {
            return;
        }
        std::printf("== %s\n%7s %8s %8s %8s %10s %4s %4s %4s %10s %6s %6s %6s %8s\n", name, "ms", "cwnd", "flight",
                    "ebm", "ssthresh", "loss", "rto", "held", "delivered", "acks", "retx", "qdrop", "MB/s");
        uint64_t previous = 0, previousMs = 0;
        for (const Sample& s : samples) {
            const double rate =
                s.atMs > previousMs ? double(s.delivered - previous) / 1e3 / double(s.atMs - previousMs) : 0;
            std::printf("%7llu %8u %8u %8u %10u %4u %4u %4d %10llu %6llu %6llu %6llu %8.2f\n",
                        (unsigned long long)s.atMs, s.cwnd, s.inFlight, s.ebmBytes, s.ssthresh, s.lossState, s.rtoCount,
                        s.held ? 1 : 0, (unsigned long long)s.delivered, (unsigned long long)s.acks,
                        (unsigned long long)s.retransmitted, (unsigned long long)s.queueDrops, rate);
            previous = s.delivered;
            previousMs = s.atMs;
        }
    }
};

LinkProfile wan(uint32_t lossBasisPoints)
{
    LinkProfile profile;
    profile.delayUs = kOneWayUs;
    profile.megabitsPerSecond = kMegabits;
    profile.queueBytes = kBdpBytes;
    profile.lossBasisPoints = lossBasisPoints;
    return profile;
}

// Payload bytes per second the link carries when every datagram is a full segment: the sender's
// datagrams as the wire sees them, IP and UDP headers included.
double linkPayloadRate(EndpointLink& link)
{
    const auto& e = link.end(0);
    const double datagram = double(e.sentBytes) / double(e.sentDatagrams) + 28.0;
    return kMegabits * 1e6 / 8.0 * 1400.0 / datagram;
}

TEST_F(EndpointWanTest, TheWindowGrowsPastOneBandwidthDelayProductAndFillsTheLink)
{
    EndpointLink link(wan(0));
    ASSERT_TRUE(link.start());
    const size_t payload = 24u << 20;
    auto samples = transfer(link, payload, 20, 60 * kSecond);
    print("clean", samples);
    ASSERT_EQ(link.end(1).delivered.size(), payload);
    EXPECT_TRUE(link.end(1).delivered == VessaTesting::seededBytes(payload, 7));
    uint32_t widest = 0;
    for (const Sample& s : samples) {
        widest = std::max(widest, s.cwnd);
    }
    EXPECT_GE(widest, kBdpBytes) << "a bound keeps the window below the path's bandwidth-delay product";
    // The last third, after slow start and the recovery from its overshoot.
    const auto third =
        std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.delivered >= payload * 2 / 3; });
    ASSERT_NE(third, samples.end());
    const double seconds = double(samples.back().atMs - third->atMs) / 1e3;
    const double rate = double(samples.back().delivered - third->delivered) / seconds;
    EXPECT_GE(rate, 0.9 * linkPayloadRate(link)) << rate / 1e6 << " MB/s";
}

// Random loss on the same link: every byte still arrives in order, and the timeline shows where
// the window settles for each of the controller's tune modes.
TEST_F(EndpointWanTest, UnderRandomLossEveryByteArrivesInOrder)
{
    struct {
        const char* name;
        uint32_t lossBasisPoints;
        uint8_t tuneMode;
        size_t payload;
    } cases[] = {{"1% loss, tune mode 1", 100, 1, 1u << 20},
                 {"1% loss, tune mode 2", 100, 2, 1u << 20},
                 {"5% loss, tune mode 1", 500, 1, 512u << 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setvessaepCcTuneMode(c.tuneMode);
        EndpointLink link(wan(c.lossBasisPoints));
        ASSERT_TRUE(link.start());
        auto samples = transfer(link, c.payload, 20, 120 * kSecond);
        print(c.name, samples);
        ASSERT_EQ(link.end(1).delivered.size(), c.payload);
        EXPECT_TRUE(link.end(1).delivered == VessaTesting::seededBytes(c.payload, 7));
        EXPECT_EQ(link.end(0).closedReason, 0);
    }
}

} // namespace
