#include "transport/src/vessaep/congestion.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint16_t kMss = 1400;

// A controller on a clock the test moves.
struct Controller {
    explicit Controller(uint8_t mode = 1) { EXPECT_EQ(0, ccInit(&cc, mode, kMss)); }
    uint32_t feed(int event, uint32_t flight, uint32_t acked, uint32_t rttUs = 0)
    {
        uint32_t cwnd = 0;
        EXPECT_EQ(0, ccUpdate(&cc, nowMs, &cwnd, flight, rttUs, acked, event));
        EXPECT_EQ(cc.ccCwnd, cwnd);
        return cwnd;
    }
    ccBlock_t cc{};
    uint32_t nowMs = 1000;
};

TEST(CongestionInit, TuneModes)
{
    struct {
        uint8_t mode;
        uint16_t beta, kFactor;
    } modes[] = {{0, 80, 20}, {1, 80, 20}, {2, 50, 200}, {7, 80, 20}};
    for (const auto& m : modes) {
        ccBlock_t cc;
        ASSERT_EQ(0, ccInit(&cc, m.mode, kMss));
        EXPECT_EQ(m.beta, cc.ccBeta) << int(m.mode);
        EXPECT_EQ(m.kFactor, cc.ccKFactor) << int(m.mode);
        EXPECT_EQ(14000u, cc.ccCwnd);
        EXPECT_EQ(14000u, cc.ccLastMax);
        EXPECT_EQ(14000u, cc.ccTcpCwnd);
        EXPECT_EQ(9999u * kMss, cc.ccSsthresh);
        EXPECT_EQ(9999u * kMss, cc.ccSsthreshPrev);
    }
    ccBlock_t cc;
    ASSERT_EQ(0, ccInit(&cc, 1, 0));
    EXPECT_EQ(1500, cc.ccMss);
    EXPECT_EQ(1, ccInit(nullptr, 1, kMss));
    uint32_t cwnd = 0;
    EXPECT_EQ(1, ccUpdate(&cc, 5, &cwnd, 0, 0, 0, 4));
    EXPECT_EQ(1, ccUpdate(&cc, 5, &cwnd, 0, 0, 0, -1));
    EXPECT_EQ(15000u, cc.ccCwnd);
}

TEST(CongestionSlowStart, RampUpByAtMostTwoSegmentsPerAck)
{
    Controller c;
    EXPECT_EQ(14000u + 2800u, c.feed(CC_EVENT_ACK, 14000, 10000));
    EXPECT_EQ(16800u + 500u, c.feed(CC_EVENT_ACK, 14000, 500));
    EXPECT_EQ(c.cc.ccCwnd, c.cc.ccTcpCwnd);
    // Doubling per round trip: a window's worth of acknowledgements, two segments each.
    Controller d;
    for (int i = 0; i < 10; ++i)
        d.feed(CC_EVENT_ACK, d.cc.ccCwnd, kMss);
    EXPECT_EQ(2u * 14000u, d.cc.ccCwnd);
}

TEST(CongestionSlowStart, NoGrowthWhileFiftySegmentsAheadOfFlight)
{
    Controller c;
    c.cc.ccCwnd = 50u * kMss + 1000;
    EXPECT_EQ(50u * kMss + 1000, c.feed(CC_EVENT_ACK, 1000, 5000));
    EXPECT_EQ(50u * kMss + 1000 + 2800, c.feed(CC_EVENT_ACK, 1001, 5000));
}

TEST(CongestionLoss, ReactionByMode)
{
    struct {
        const char* name;
        uint8_t mode;
        uint32_t flight, window;
    } cases[] = {{"mode 1 keeps 80 %", 1, 60000, 48000},
                 {"mode 2 keeps 50 %", 2, 60000, 30000},
                 {"small flight floors at five segments", 1, 5000, 5u * kMss}};
    for (const auto& k : cases) {
        Controller c(k.mode);
        c.cc.ccCwnd = 100000;
        c.cc.ccEpochStart = 77;
        c.cc.ccAckCount = 5;
        EXPECT_EQ(k.window, c.feed(CC_EVENT_LOSS, k.flight, 0)) << k.name;
        EXPECT_EQ(k.flight, c.cc.ccLastMax) << k.name;
        EXPECT_EQ(14000u, c.cc.ccLastMaxPrev) << k.name;
        EXPECT_EQ(k.window, c.cc.ccSsthresh) << k.name;
        EXPECT_EQ(k.window, c.cc.ccTcpCwnd) << k.name;
        EXPECT_EQ(9999u * kMss, c.cc.ccSsthreshPrev) << k.name;
        EXPECT_EQ(0u, c.cc.ccEpochStart) << k.name;
        EXPECT_EQ(0u, c.cc.ccAckCount) << k.name;
    }
}

TEST(CongestionLoss, TimeoutAndUndo)
{
    Controller c;
    c.cc.ccCwnd = 200000;
    EXPECT_EQ(10u * kMss, c.feed(CC_EVENT_TIMEOUT, 150000, 0));
    EXPECT_EQ(150000u, c.cc.ccLastMax);
    EXPECT_EQ(10u * kMss, c.cc.ccSsthresh);
    EXPECT_EQ(150000u, c.feed(CC_EVENT_UNDO, 0, 0));
    EXPECT_EQ(9999u * kMss, c.cc.ccSsthresh);
    Controller d;
    EXPECT_EQ(10u * kMss, d.feed(CC_EVENT_TIMEOUT, 1, 0));
}

TEST(CongestionAvoidance, EpochStartAndPlateauTime)
{
    struct {
        uint8_t mode;
        uint32_t segments, k;
    } cases[] = {{1, 34, 680}, {2, 34, 6800}, {1, 5, 100}, {2, 60, 10000}, {1, 6, 120}};
    for (const auto& k : cases) {
        Controller c(k.mode);
        c.cc.ccCwnd = 100000;
        c.feed(CC_EVENT_LOSS, 100000, 0);
        c.cc.ccCwnd = c.cc.ccSsthresh = c.cc.ccTcpCwnd = k.segments * kMss;
        c.cc.ccSsthresh -= 1; // out of slow start
        uint32_t before = c.cc.ccCwnd;
        EXPECT_EQ(before, c.feed(CC_EVENT_ACK, before, kMss)) << "the epoch's first ack leaves the window";
        EXPECT_EQ(c.nowMs, c.cc.ccEpochStart);
        EXPECT_EQ(k.k, c.cc.ccK) << int(k.mode) << " " << k.segments;
    }
}

// After a loss the window equals the threshold, so one more slow-start step precedes the epoch.
void lossThenEpoch(Controller& c)
{
    c.cc.ccCwnd = 100000;
    c.feed(CC_EVENT_LOSS, 100000, 0); // lastMax 100000, window 80000
    ASSERT_EQ(80000u, c.cc.ccCwnd);
    ASSERT_EQ(81400u, c.feed(CC_EVENT_ACK, 80000, kMss));
    ASSERT_EQ(81400u, c.feed(CC_EVENT_ACK, 80000, kMss)); // the epoch starts, the window stays
}

TEST(CongestionAvoidance, CubicCurveConcaveThenConvex)
{
    Controller c;
    lossThenEpoch(c);
    const uint32_t k = c.cc.ccK; // (81400 / 1400 = 58) * 20
    ASSERT_EQ(1160u, k);
    ASSERT_EQ(100000u, c.cc.ccOrigin);
    ASSERT_EQ(0u, c.cc.ccTimeOffset);
    uint32_t start = c.nowMs;
    // Half way to the plateau the target is origin - (d^3/K^3) * (origin - ssthresh).
    c.nowMs = start + k / 2;
    uint32_t cwnd = c.cc.ccCwnd;
    uint64_t d = k - k / 2;
    uint64_t delta = ((d * d / k) * d / k) * (100000 - 80000) / k;
    uint64_t target = 100000 - delta;
    uint32_t increment = static_cast<uint32_t>((target - cwnd) / (cwnd / kMss));
    if (increment > kMss)
        increment = kMss;
    EXPECT_EQ(cwnd + increment, c.feed(CC_EVENT_ACK, 80000, 100));
    EXPECT_GT(increment, 0u);
    EXPECT_LT(increment, kMss);
    // Far past the plateau growth is capped at one segment per acknowledgement.
    c.nowMs = start + 10 * k;
    cwnd = c.cc.ccCwnd;
    EXPECT_EQ(cwnd + kMss, c.feed(CC_EVENT_ACK, 80000, 100));
    // A minute and more without loss does not wrap the curve.
    c.nowMs = start + 120000;
    cwnd = c.cc.ccCwnd;
    EXPECT_EQ(cwnd + kMss, c.feed(CC_EVENT_ACK, 80000, 100));
}

TEST(CongestionAvoidance, TcpFriendlyFloorGrowsBySegmentPerWindow)
{
    Controller c;
    lossThenEpoch(c);
    uint32_t tcp = c.cc.ccTcpCwnd;
    // At the epoch's start the cubic target equals the window: only the floor can move it.
    c.cc.ccOrigin = c.cc.ccCwnd;
    c.cc.ccTimeOffset = c.cc.ccK;
    c.feed(CC_EVENT_ACK, 80000, tcp + 1);
    EXPECT_EQ(tcp + kMss, c.cc.ccTcpCwnd);
    EXPECT_EQ(1u, c.cc.ccAckCount);
    EXPECT_EQ(tcp + kMss, c.cc.ccCwnd);
}

TEST(CongestionAvoidance, RateBrakeStopsGrowthAheadOfMeasuredRate)
{
    Controller c;
    lossThenEpoch(c);
    const uint32_t rtt = 100000;         // 100 ms
    c.feed(CC_EVENT_ACK, 80000, 0, rtt); // starts the rate sample
    // 10240 bytes over 250 ms (more than two round trips): 40 KiB/s measured.
    c.nowMs += 250;
    c.feed(CC_EVENT_ACK, 80000, 10240, rtt);
    ASSERT_EQ(40u, c.cc.ccMaxRate);
    // The window's rate (81400 B per 100 ms = 794 KiB/s) is far above 120 % of it: no growth.
    uint32_t cwnd = c.cc.ccCwnd;
    c.nowMs += 5000;
    EXPECT_EQ(cwnd, c.feed(CC_EVENT_ACK, 80000, kMss, rtt));
    // Without an RTT the brake does not apply.
    EXPECT_LT(cwnd, c.feed(CC_EVENT_ACK, 80000, kMss, 0));
    // Slow start ignores the brake.
    Controller s;
    s.cc.ccMaxRate = 1;
    EXPECT_EQ(14000u + 2800u, s.feed(CC_EVENT_ACK, 14000, 5000, rtt));
}

// The window's rate counts the time the receiver holds its acknowledgement (a run of
// ACK_DELAY_SEGMENTS segments at the measured rate) besides the round trip: on a short path a
// window of a few such runs carries its bytes no faster than that, and over the round trip alone
// it would read more than 20 % ahead and be held for good. A window ahead of a long path's rate
// is still held.
TEST(CongestionAvoidance, RateBrakeCountsTheAcknowledgementHold)
{
    struct {
        const char* name;
        uint32_t rttUs, window, measuredBytes; // bytes acknowledged over the 100 ms sample
        bool grows;
    } cases[] = {
        // 2.4 ms, 52000 B: 20.7 MiB/s over the round trip, 13.5 over it and the 1.4 ms hold,
        // against 1.2 x 14.3 MiB/s measured.
        {"a short path carrying what the window allows", 2400, 52000, 1500000, true},
        // 40 ms, 600000 B: 13.6 MiB/s over both, against 1.2 x 9.5 MiB/s measured.
        {"a window ahead of a long path's rate", 40000, 600000, 1000000, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Controller c;
        c.cc.ccCwnd = t.window * 100u / 80u;
        c.feed(CC_EVENT_LOSS, c.cc.ccCwnd, 0);
        c.feed(CC_EVENT_ACK, t.window, 0, t.rttUs); // starts the rate sample
        c.nowMs += 100;
        c.feed(CC_EVENT_ACK, t.window, t.measuredBytes, t.rttUs);
        ASSERT_EQ(t.measuredBytes * 10u / 1024u, c.cc.ccMaxRate);
        const uint32_t before = c.cc.ccCwnd;
        c.nowMs += 1;
        c.feed(CC_EVENT_ACK, t.window, kMss, t.rttUs); // starts the epoch
        c.nowMs += 2000;
        const uint32_t after = c.feed(CC_EVENT_ACK, t.window, kMss, t.rttUs);
        EXPECT_EQ(t.grows, after > before) << before << " -> " << after;
    }
}

TEST(RetransmissionTimeout, EstimateFloorsAndCaps)
{
    struct {
        int hasRtt;
        uint32_t rttUs, varUs, rtoMs;
    } cases[] = {{0, 0, 0, 3000},         {1, 20000, 1000, 1000}, {1, 1500000, 100000, 1900},
                 {1, 12000000, 0, 10000}, {1, 990000, 0, 1000},   {1, 991000, 0, 1001},
                 {1, 9989000, 0, 9999},   {1, 9991001, 0, 10000}, {1, 0, 0xFFFFFFFF, 10000}};
    for (const auto& c : cases)
        EXPECT_EQ(c.rtoMs, pepCalcRtoMs(c.hasRtt, c.rttUs, c.varUs)) << c.rttUs << " " << c.varUs;
}

TEST(RetransmissionTimeout, BackOffDoublesUpToOneMinute)
{
    uint32_t rto = 1900;
    const uint32_t expected[] = {3800, 7600, 15200, 30400, 60000, 60000};
    for (uint32_t e : expected) {
        rto = pepBackoffRtoMs(rto);
        EXPECT_EQ(e, rto);
    }
}

} // namespace
