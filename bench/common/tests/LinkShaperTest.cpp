/*
 * Feeds a LinkShaper hand-picked clock values and checks the verdict and release time it returns.
 * No real time passes, so the expected nanoseconds are exact and the queue drains only when a
 * later time is passed in. Loss and reordering are tested apart and without a bandwidth cap, and
 * fixed seeds make those random cases repeatable.
 */
#include "bench/common/LinkShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Conditions = LinkShaper::Conditions;
using Verdict = LinkShaper::Verdict;

Conditions link(double delayMs, double mbps, size_t queueBytes, double loss = 0, double reorder = 0)
{
    Conditions c;
    c.oneWayDelayMs = delayMs;
    c.megabitsPerSecond = mbps;
    c.queueBytes = queueBytes;
    c.lossRate = loss;
    c.reorderRate = reorder;
    return c;
}

TEST(LinkShaperTest, ABurstLeavesAtTheLinkRateAfterTheDelayAndOverflowsTheQueue)
{
    LinkShaper shaper(1);
    shaper.setConditions(link(20, 100, 500000));
    // 1500 bytes at 100 Mbit/s take 120 us on the wire.
    std::vector<LinkShaper::Decision> burst;
    for (int i = 0; i < 400; ++i) {
        burst.push_back(shaper.admit(1500, 0));
    }
    // All packets arrive at time 0, so nothing drains: 333 of them hold 499500 of the 500000
    // bytes, and one more would need 501000.
    for (int k = 0; k < 333; ++k) {
        ASSERT_EQ(burst[k].verdict, Verdict::Forward) << k;
        EXPECT_EQ(burst[k].releaseNs, (k + 1) * 120000 + 20000000) << k;
    }
    for (int k = 333; k < 400; ++k) {
        EXPECT_EQ(burst[k].verdict, Verdict::QueueFull) << k;
    }
    EXPECT_EQ(shaper.queuedBytes(0), 333u * 1500);
    // Once the queue has drained a packet finds the wire free again.
    const auto later = shaper.admit(1500, 1000000000);
    EXPECT_EQ(later.verdict, Verdict::Forward);
    EXPECT_EQ(later.releaseNs, 1000000000 + 120000 + 20000000);
    EXPECT_EQ(shaper.queuedBytes(2000000000), 0u);
}

TEST(LinkShaperTest, WithoutABandwidthCapOnlyTheDelayApplies)
{
    LinkShaper shaper(1);
    shaper.setConditions(link(5, 0, 0));
    // The two packets at 10 get the same release time, since without a cap neither waits for the
    // other.
    for (int64_t t : {0, 10, 10, 1000000}) {
        const auto d = shaper.admit(9000, t);
        EXPECT_EQ(d.verdict, Verdict::Forward);
        EXPECT_EQ(d.releaseNs, t + 5000000);
    }
}

struct LossCase {
    const char* name;
    double rate;
};

class LinkShaperLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(LinkShaperLossTest, TheShareLostFollowsTheRateAndTheSeedFixesThePattern)
{
    const LossCase c = GetParam();
    // A new shaper per call leaves the seed as the only difference between patterns of one case.
    auto pattern = [&](uint64_t seed) {
        LinkShaper shaper(seed);
        shaper.setConditions(link(1, 0, 0, c.rate));
        std::vector<bool> lost;
        for (int i = 0; i < 100000; ++i) {
            lost.push_back(shaper.admit(1200, i).verdict == Verdict::Lost);
        }
        return lost;
    };
    const auto first = pattern(7);
    int lost = 0;
    for (bool l : first) {
        lost += l;
    }
    // At rate 0.05 the tolerance is 0.009, so roughly 4100 to 5900 losses pass.
    EXPECT_NEAR(lost / 100000.0, c.rate, 0.004 + c.rate * 0.1);
    EXPECT_EQ(pattern(7), first);
    // At rate 0 no packet should be lost under either seed, so the patterns would be equal.
    if (c.rate > 0) {
        EXPECT_NE(pattern(8), first);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LinkShaperLossTest,
                         ::testing::Values(LossCase{"none", 0}, LossCase{"one_percent", 0.01},
                                           LossCase{"five_percent", 0.05}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkShaperTest, AReorderedPacketIsOvertakenByTheOnesBehindIt)
{
    LinkShaper shaper(3);
    Conditions c = link(10, 0, 0, 0, 0.2);
    c.reorderDelayMs = 2;
    shaper.setConditions(c);
    int held = 0;
    int overtaken = 0;
    int64_t latest = 0;
    for (int i = 0; i < 1000; ++i) {
        // One packet a millisecond: a packet held back 2 ms is overtaken by the next two.
        const int64_t at = static_cast<int64_t>(i) * 1000000;
        const auto d = shaper.admit(1000, at);
        ASSERT_TRUE(d.releaseNs == at + 10000000 || d.releaseNs == at + 12000000) << i;
        held += d.releaseNs == at + 12000000;
        // Counts a packet due strictly before the latest release so far. If packet 0 is held to 12
        // ms, packet 1 at 11 ms counts, while packet 2, due at 12 ms, only ties.
        overtaken += d.releaseNs < latest;
        latest = std::max(latest, d.releaseNs);
    }
    // A rate of 0.2 over 1000 packets gives about 200 held.
    EXPECT_GT(held, 150);
    EXPECT_LT(held, 250);
    EXPECT_GT(overtaken, held / 2);
    EXPECT_LE(overtaken, 2 * held);
}

} // namespace
