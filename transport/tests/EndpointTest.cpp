// The reliable endpoint between two in-process ends over a seeded lossy link on a virtual clock:
// segmentation, back-pressure, duplicates, acknowledgements, loss recovery, time-out back-off and
// the close after it, flow control against a stalled application, and every byte in order at
// every loss rate.
#include "transport/src/mempool/mempool.h"
#include "transport/src/vessaep/recoveryCounters.h"
#include "transport/src/vessaep/vessaepContext.h"
#include "transport/tests/testing/EndpointFixture.h"
#include "transport/tests/testing/EndpointLink.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using VessaTesting::Bytes;
using VessaTesting::End;
using VessaTesting::EndpointLink;
using VessaTesting::LinkProfile;

const uint64_t kSecond = 1000000;

const auto pattern = VessaTesting::seededBytes;

class EndpointTest : public VessaTesting::EndpointFixture {
protected:
    static std::vector<std::pair<uint32_t, uint32_t>> segments(const qbmQueue_t& q)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const qbmEntry_t* e = q.head; e != nullptr; e = e->next) {
            out.emplace_back(e->sequence, e->length);
        }
        return out;
    }
};

TEST_F(EndpointTest, LongUnitIsCutIntoSegments)
{
    setvessaepMtu(700);
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.cut(true);
    link.write(0, pattern(1500, 1), 1500);
    EXPECT_EQ(segments(link.end(0).ctx.ebmQueue),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 700}, {700, 700}, {1400, 100}}));
    EXPECT_EQ(link.end(0).ctx.egressNextSeq, 1500u);
    EXPECT_EQ(link.end(0).sentDatagrams, 1u) << "before any acknowledgement the window is one segment";
}

TEST_F(EndpointTest, EveryByteArrivesInOrderOverALossyLink)
{
    struct {
        const char* name;
        uint32_t loss, duplicate, jitterUs;
    } cases[] = {
        {"clean", 0, 0, 0},
        {"1% loss", 100, 100, 2000},
        {"5% loss", 500, 200, 4000},
        {"10% loss", 1000, 300, 8000},
    };
    for (const auto& c : cases) {
        for (unsigned seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            LinkProfile profile;
            profile.lossBasisPoints = c.loss;
            profile.duplicateBasisPoints = c.duplicate;
            profile.jitterUs = c.jitterUs;
            profile.seed = seed;
            EndpointLink link(profile);
            ASSERT_TRUE(link.start());
            Bytes forward = pattern(600000, seed), backward = pattern(50000, seed + 1);
            link.write(0, forward, 1800);
            link.write(1, backward, 700);
            ASSERT_TRUE(link.deliverAll(600 * kSecond)) << "delivered " << link.end(1).delivered.size();
            EXPECT_TRUE(link.end(1).delivered == forward);
            EXPECT_TRUE(link.end(0).delivered == backward);
            if (c.loss == 0) {
                EXPECT_EQ(link.end(0).retransmitted, 0u);
            }
            EXPECT_EQ(link.end(0).closedReason, 0);
        }
    }
}

TEST_F(EndpointTest, WindowRampsUpWithAcknowledgements)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    auto& ctx = link.end(0).ctx;
    EXPECT_EQ(ctx.egressCwnd, 1400u) << "one segment until the first acknowledgement";
    link.write(0, pattern(1400, 1), 1400);
    ASSERT_TRUE(link.runUntil([&] { return ctx.peerAck == 1400u; }, kSecond));
    EXPECT_EQ(ctx.egressCwnd, 14000u + 1400u) << "the controller's ten segments plus what was acknowledged";
    uint32_t previous = ctx.egressCwnd;
    bool grew = true;
    link.write(0, pattern(300000, 2), 1400);
    ASSERT_TRUE(link.runUntil(
        [&] {
            grew = grew && ctx.egressCwnd >= previous;
            previous = ctx.egressCwnd;
            return link.end(1).delivered.size() == 301400u;
        },
        60 * kSecond));
    EXPECT_TRUE(grew) << "no loss, no reduction";
    EXPECT_GT(ctx.egressCwnd, 50000u);
}

TEST_F(EndpointTest, BackPressureHoldsTheApplicationAndReleasesIt)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.cut(true);
    auto& ctx = link.end(0).ctx;
    // The window admits 10 segments of 1400; the rest waits. More than 30720 waiting bytes hold the
    // application back before the next unit is taken.
    int units = 0;
    while (!link.end(0).egressHeld && units < 100) {
        link.write(0, pattern(1000, units), 1000);
        ++units;
    }
    // One segment is in flight before the first acknowledgement; the check runs before the unit is
    // buffered, so the unit that finds more than 30720 bytes waiting is the last one taken.
    EXPECT_EQ(ctx.egressInFlight, 1000u);
    EXPECT_EQ(units, 33);
    EXPECT_GT(ctx.ebmBytes - 1000u - ctx.egressInFlight, 30720u);
    EXPECT_LE(ctx.ebmBytes - 2000u - ctx.egressInFlight, 30720u);
    link.cut(false);
    ASSERT_TRUE(link.deliverAll(120 * kSecond));
    ASSERT_TRUE(link.runUntil([&] { return ctx.ebmBytes == 0; }, 10 * kSecond));
    EXPECT_FALSE(link.end(0).egressHeld);
}

TEST_F(EndpointTest, DuplicateSegmentsAreDroppedAndAnsweredAtTheSecond)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.end(0).logWire = true;
    link.write(0, pattern(2000, 5), 1000);
    ASSERT_TRUE(link.deliverAll(10 * kSecond));
    std::vector<Bytes> data;
    for (const Bytes& d : link.end(0).wireLog) {
        if (d.size() > 1000) {
            data.push_back(d);
        }
    }
    ASSERT_EQ(data.size(), 2u);
    Bytes second = data[1];
    // Let the delayed acknowledgement go out, so that the peer has been told of both segments.
    ASSERT_TRUE(link.runUntil([&] { return link.end(1).ctx.egressAckSent == 2000u; }, kSecond));
    // Data that does not move the acknowledgement always draws one acknowledgement unit; the
    // second duplicate at or below the first one's sequence draws the duplicate answer as well.
    const uint64_t acks = link.end(1).ackUnits;
    EXPECT_EQ(link.receive(link.end(1), second), 0);
    EXPECT_EQ(link.end(1).delivered.size(), 2000u) << "a duplicate is never handed on";
    EXPECT_EQ(link.end(1).ackUnits, acks + 1) << "the first duplicate only records its sequence";
    EXPECT_EQ(link.end(1).ctx.dupIngressSeq, 1000u);
    EXPECT_EQ(link.receive(link.end(1), second), 0);
    EXPECT_EQ(link.end(1).ackUnits, acks + 3) << "the second one is also answered at once";
    EXPECT_EQ(link.end(1).ctx.dupAckNum, 2000u);
    EXPECT_EQ(link.end(1).delivered.size(), 2000u);
}

TEST_F(EndpointTest, ThirdDuplicateAcknowledgementRetransmitsOnce)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    // The second data datagram of end 0 is lost; the segments after it draw duplicate acks.
    link.dropWhen([](int from, uint64_t n) { return from == 0 && n == 2; });
    link.write(0, pattern(14000, 9), 1400);
    bool fastRecovery = false;
    uint32_t cwndAtLoss = 0, lastMax = 0;
    ASSERT_TRUE(link.runUntil(
        [&] {
            auto& ctx = link.end(0).ctx;
            if (!fastRecovery && ctx.egressLossState == 1) {
                fastRecovery = true;
                cwndAtLoss = ctx.egressCwnd;
                lastMax = ctx.cc.ccLastMax;
            }
            return link.end(1).delivered.size() == 14000u;
        },
        30 * kSecond));
    EXPECT_TRUE(fastRecovery);
    EXPECT_EQ(cwndAtLoss, std::max(lastMax * 80u / 100u, 5u * 1400u)) << "the window keeps 80 % of the flight";
    EXPECT_EQ(link.end(0).retransmitted, 1u) << "one fast retransmission, no time-out";
    EXPECT_EQ(link.end(0).ctx.egressRtoCount, 0u);
    EXPECT_TRUE(link.end(1).delivered == pattern(14000, 9));
    ASSERT_TRUE(link.runUntil([&] { return link.end(0).ctx.egressLossState == 0; }, kSecond));
}

// Drops of one flight are one loss episode, cut once: every hole after the first draws a third
// duplicate of its own once the acknowledgement moves up to it, and cutting again at each would
// leave the window at 80 % to the power of the holes.
TEST_F(EndpointTest, HolesOfOneFlightCutTheWindowOnce)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    End& sender = link.end(0);
    const uint64_t holes[] = {200, 206, 212, 218};
    link.dropWhen([&](int from, uint64_t n) {
        return from == 0 && std::find(std::begin(holes), std::end(holes), n) != std::end(holes);
    });
    vessaepRecoveryCounters_t before{}, after{};
    vessaepGetRecoveryCounters(&before);
    const Bytes data = pattern(2000000, 11);
    link.write(0, data, 1400);
    bool recovering = false;
    uint32_t lastMax = 0, lowest = UINT32_MAX;
    ASSERT_TRUE(link.runUntil(
        [&] {
            const auto& ctx = sender.ctx;
            if (!recovering && ctx.egressLossState != 0) {
                recovering = true;
                lastMax = ctx.cc.ccLastMax;
            }
            if (recovering && ctx.egressLossState != 0) {
                lowest = std::min(lowest, ctx.egressCwnd);
            }
            return link.end(1).delivered.size() == data.size();
        },
        60 * kSecond));
    vessaepGetRecoveryCounters(&after);
    ASSERT_TRUE(recovering);
    ASSERT_GE(after.thirdDupAcksInRecovery - before.thirdDupAcksInRecovery, 1u)
        << "no later hole reached a third duplicate: the case tests nothing";
    EXPECT_EQ(after.fastRetransmits - before.fastRetransmits, 1u) << "the holes opened more than one recovery";
    EXPECT_EQ(after.windowCutsOnDupAcks - before.windowCutsOnDupAcks, 1u);
    EXPECT_GE(lowest, std::max(lastMax * 80u / 100u, 5u * 1400u)) << "the window was cut again inside the recovery";
    EXPECT_EQ(sender.ctx.egressRtoCount, 0u);
    EXPECT_TRUE(link.end(1).delivered == data);
}

// Retransmissions lost as well are found from the acknowledgements of segments sent after them
// and sent again at once: the transfer never waits for the time-out. The second resend is the one
// the fourth duplicate acknowledgement sends; the one after it is lost too.
TEST_F(EndpointTest, LostRetransmissionsAreSentAgainWithoutATimeOut)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    End& sender = link.end(0);
    sender.logWire = true;
    const uint32_t lostSequence = 19u * 1400u;
    uint64_t dataDatagrams = 0;
    uint8_t lostCopies = 0;
    link.dropWhen([&](int from, uint64_t) {
        if (from != 0 || sender.wireLog.back().size() < 1400u) {
            return false;
        }
        if (++dataDatagrams == 20) {
            lostCopies = 1;
            return true;
        }
        qbmHeadInfo_t head{};
        if (lostCopies < 3 && qbmGetHeadInfo(&sender.ctx, &sender.ctx.ebmQueue, &head) == 0 && head.present &&
            head.sequence == lostSequence && head.transmissions == lostCopies + 1) {
            lostCopies++;
            return true;
        }
        return false;
    });
    vessaepRecoveryCounters_t before{}, after{};
    vessaepGetRecoveryCounters(&before);
    const Bytes data = pattern(700000, 5);
    link.write(0, data, 1400);
    ASSERT_TRUE(link.runUntil([&] { return link.end(1).delivered.size() == data.size(); }, 60 * kSecond));
    vessaepGetRecoveryCounters(&after);
    ASSERT_EQ(lostCopies, 3u) << "the segment and two of its retransmissions were lost";
    EXPECT_EQ(sender.ctx.egressRtoCount, 0u) << "a lost retransmission waited for the time-out";
    EXPECT_GE(after.lostResendsFound - before.lostResendsFound, 1u);
    EXPECT_TRUE(link.end(1).delivered == data);
}

// The acknowledgement of a flight's last segment is lost and nothing follows it: the sender sends
// that segment again after two round trips, whose duplicate draws the acknowledgement, instead of
// waiting for the time-out; when the probe's answer is lost too, the next probe follows.
TEST_F(EndpointTest, ASilentFlightIsProbedBeforeTheTimeOut)
{
    struct {
        const char* name;
        uint64_t answersLost; // acknowledgements lost: the segment's, then those of the probes
    } cases[] = {{"the acknowledgement is lost", 1}, {"the first probe's answer is lost too", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndpointLink link({});
        ASSERT_TRUE(link.start());
        End& sender = link.end(0);
        End& receiver = link.end(1);
        link.write(0, pattern(14000, 3), 1400);
        ASSERT_TRUE(link.runUntil(
            [&] {
                return receiver.delivered.size() == 14000u && sender.ctx.egressInFlight == 0 && sender.ctx.rttUs != 0;
            },
            10 * kSecond));
        // The receiver's datagrams are lost until the sender has sent the segment and as many
        // probes as answers are to be lost.
        const uint64_t sentBefore = sender.sentDatagrams;
        link.dropWhen(
            [&](int from, uint64_t) { return from == 1 && sender.sentDatagrams < sentBefore + c.answersLost + 1; });
        vessaepRecoveryCounters_t before{}, after{};
        vessaepGetRecoveryCounters(&before);
        link.write(0, pattern(1400, 4), 1400);
        ASSERT_TRUE(link.runUntil([&] { return receiver.delivered.size() == 15400u && sender.ctx.egressInFlight == 0; },
                                  10 * kSecond));
        vessaepGetRecoveryCounters(&after);
        EXPECT_EQ(sender.ctx.egressRtoCount, 0u) << "the flight waited for the time-out";
        EXPECT_EQ(after.tailProbes - before.tailProbes, c.answersLost);
        EXPECT_EQ(sender.retransmitted, c.answersLost) << "each probe resent the one segment";
    }
}

// The flight's last segments all reached the peer but the resends of its holes were lost, and
// nothing is left to send that could show them lost: the tail probe sends the holes again (its
// last segment is already acknowledged), all at once, instead of the flow waiting for the
// time-out.
TEST_F(EndpointTest, HolesWhoseResendsWereLostAreProbedWhenTheTailIsAcknowledged)
{
    struct {
        const char* name;
        std::vector<uint64_t> holes; // data datagrams lost, and as many first resends
    } cases[] = {{"one hole", {6}}, {"two holes", {6, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndpointLink link({});
        ASSERT_TRUE(link.start());
        End& sender = link.end(0);
        sender.logWire = true;
        uint64_t dataDatagrams = 0, resendsLost = 0;
        std::vector<Bytes> lost; // a stretch of each lost datagram's payload, to know its resend by
        link.dropWhen([&](int from, uint64_t) {
            const Bytes& datagram = sender.wireLog.back();
            if (from != 0 || datagram.size() < 1400u) {
                return false;
            }
            ++dataDatagrams;
            if (std::find(c.holes.begin(), c.holes.end(), dataDatagrams) != c.holes.end()) {
                lost.emplace_back(datagram.begin() + 500, datagram.begin() + 756);
                return true;
            }
            for (auto it = lost.begin(); it != lost.end(); ++it) {
                if (std::search(datagram.begin(), datagram.end(), it->begin(), it->end()) != datagram.end()) {
                    lost.erase(it); // its first resend is lost as well, not the next
                    resendsLost++;
                    return true;
                }
            }
            return false;
        });
        vessaepRecoveryCounters_t before{}, after{};
        vessaepGetRecoveryCounters(&before);
        const Bytes data = pattern(20u * 1400u, 6);
        link.write(0, data, 1400);
        ASSERT_TRUE(link.runUntil([&] { return link.end(1).delivered.size() == data.size(); }, 10 * kSecond));
        vessaepGetRecoveryCounters(&after);
        ASSERT_EQ(resendsLost, c.holes.size()) << "the holes' first resends were lost";
        EXPECT_EQ(sender.ctx.egressRtoCount, 0u) << "the holes waited for the time-out";
        EXPECT_EQ(after.tailProbes - before.tailProbes, 1u) << "one probe sends every hole";
        EXPECT_TRUE(link.end(1).delivered == data);
    }
}

TEST_F(EndpointTest, TimeOutsBackOffAndTheFlowIsClosedAtTheLimit)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.end(0).logWire = true;
    link.write(0, pattern(1000, 2), 1000);
    link.cut(true);
    auto& ctx = link.end(0).ctx;
    std::vector<uint32_t> rtos;
    while (ctx.egressRtoCount < 8 && link.end(0).closedReason == 0) {
        uint32_t before = ctx.egressRtoCount;
        ASSERT_TRUE(link.runUntil([&] { return ctx.egressRtoCount > before; }, 200 * kSecond));
        rtos.push_back(ctx.rtoMs);
    }
    EXPECT_EQ(rtos, (std::vector<uint32_t>{6000, 12000, 24000, 48000, 60000, 60000, 60000}));
    EXPECT_EQ(link.end(0).closedReason, VESSAEP_CLOSE_RETRANSMISSION_LIMIT);
    EXPECT_TRUE(m_log.contains("time-outs without acknowledgement, closing the flow"));
    EXPECT_EQ(ctx.ebmBytes, 1000u) << "nothing grows while the peer is silent";
    EXPECT_EQ(ctx.egressLossState, 2u);
    uint64_t sent = link.end(0).sentDatagrams;
    link.runUntil([] { return false; }, 600 * kSecond);
    EXPECT_EQ(link.end(0).sentDatagrams, sent) << "no retransmission after the close";
    EXPECT_FALSE(ctx.egressRtoArmed);
}

TEST_F(EndpointTest, ZeroWindowTimeOutSendsExactlyOneSegment)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    auto& ctx = link.end(0).ctx;
    link.cut(true);
    ctx.egressCwnd = 14000;
    link.write(0, pattern(14000, 4), 1400);
    ASSERT_EQ(ctx.egressInFlight, 14000u);
    ctx.peerWindowEdge = ctx.egressSndUna;
    uint64_t sent = link.end(0).sentDatagrams;
    pepEgressTxLossAnalysis(&ctx, nullptr, 3);
    vessaepEgressTxMgrTransfer(&ctx, 0);
    EXPECT_EQ(link.end(0).sentDatagrams, sent + 1);
    EXPECT_EQ(ctx.egressRetxNext, 1400u);
    EXPECT_EQ(ctx.rtoMs, 6000u);
}

TEST_F(EndpointTest, RoundTripEstimateSetsTheTimeOut)
{
    struct {
        const char* name;
        uint32_t statsRtt, statsVar, delayUs;
        uint32_t rtoMs;
    } cases[] = {
        {"own samples of a 20 ms round trip stay at the floor", 0, 0, 10000, 1000},
        {"the flow's figures: 20 ms", 20000, 1000, 5000, 1000},
        {"the flow's figures: 1.5 s", 1500000, 100000, 5000, 1900},
        {"the flow's figures: 12 s", 12000000, 0, 5000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkProfile profile;
        profile.delayUs = c.delayUs;
        EndpointLink link(profile);
        ASSERT_TRUE(link.start());
        link.end(0).rttUs = c.statsRtt;
        link.end(0).rttVarUs = c.statsVar;
        link.write(0, pattern(20000, 1), 1400);
        ASSERT_TRUE(link.deliverAll(30 * kSecond));
        link.write(0, pattern(1400, 2), 1400); // one more segment in flight recomputes the time-out
        EXPECT_EQ(link.end(0).ctx.rtoMs, c.rtoMs);
        if (c.statsRtt == 0) {
            EXPECT_GE(link.end(0).ctx.srttUs, 2u * c.delayUs);
            EXPECT_LE(link.end(0).ctx.srttUs, 2u * c.delayUs + 15000u) << "at most the acknowledgement delay more";
        }
    }
}

TEST_F(EndpointTest, StalledApplicationClosesTheWindowAndProbesReopenIt)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.end(1).ingressBlocked = true;
    Bytes data = pattern(1500000, 8);
    link.write(0, data, 1400);
    link.runUntil([] { return false; }, 20 * kSecond);
    EXPECT_TRUE(link.end(1).delivered.empty());
    EXPECT_LE(link.end(1).ctx.ibmBytes, VESSAEP_BUFFER_LIMIT_BYTES + 64u * 1400u)
        << "the peer sends no more than the window";
    EXPECT_TRUE(link.end(0).egressHeld);
    EXPECT_EQ(link.end(0).closedReason, 0);
    link.end(1).ingressBlocked = false;
    ASSERT_TRUE(link.deliverAll(120 * kSecond));
    EXPECT_TRUE(link.end(1).delivered == data);
}

TEST_F(EndpointTest, IngressDataCheckIsPerFlow)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.write(0, pattern(5000, 1), 1000);
    link.write(1, pattern(1000, 2), 1000);
    ASSERT_TRUE(link.deliverAll(10 * kSecond));
    // The second flow has less data than the first: a process-wide high-water mark would hide it.
    EXPECT_EQ(hasvessaepReceivedIngressData(&link.end(1).ctx), 1);
    EXPECT_EQ(hasvessaepReceivedIngressData(&link.end(0).ctx), 1);
    EXPECT_EQ(hasvessaepReceivedIngressData(&link.end(1).ctx), 0);
    EXPECT_EQ(hasvessaepReceivedIngressData(&link.end(0).ctx), 0);
}

TEST_F(EndpointTest, SessionsAreCountedAndATimerFailureRefusesTheContext)
{
    int32_t before = getnumOfvessaepSessions();
    {
        EndpointLink link({});
        ASSERT_TRUE(link.start());
        EXPECT_EQ(getnumOfvessaepSessions(), before + 2);
    }
    EXPECT_EQ(getnumOfvessaepSessions(), before);
    EndpointLink link({});
    link.end(0).failTimers = true;
    EXPECT_FALSE(link.start());
    EXPECT_TRUE(m_log.contains("failed to create vessaep egress_rto_timer"));
    EXPECT_TRUE(m_log.contains("vessaepInitializeTimers failure"));
    EXPECT_EQ(getnumOfvessaepSessions(), before);
    EXPECT_TRUE(link.end(0).timers.empty());
    EXPECT_FALSE(link.end(0).groupCreated);
}

TEST_F(EndpointTest, GlobalSettingsAreClamped)
{
    struct {
        uint32_t request, stored;
    } mtus[] = {{2000, 1500}, {100, 576}, {1000, 1000}, {1500, 1500}, {576, 576}};
    for (const auto& m : mtus) {
        setvessaepMtu(m.request);
        EXPECT_EQ(getvessaepMtu(nullptr), m.stored) << m.request;
    }
    setvessaepCcTuneMode(0x102);
    EXPECT_EQ(getvessaepCcTuneMode(nullptr), 2) << "the low byte";
    EXPECT_EQ(getvessaepEgressBufferLimitBytes(), 1048576u);
    EXPECT_EQ(getvessaepAckPacingNumOfSlack(), 30u);
    EXPECT_EQ(getvessaepEgressProbeTime(), 100u);
}

TEST_F(EndpointTest, SuspiciousAcknowledgementIsIgnored)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    link.write(0, pattern(4000, 3), 1000);
    link.cut(true);
    auto& ctx = link.end(0).ctx;
    uint32_t peerAck = ctx.peerAck;
    // An acknowledgement unit from the peer that claims ten megabytes.
    apu_t* unit = link.applicationUnit(link.end(1), {});
    vessaepSegment_t s{};
    s.acknowledgement = 10000000;
    s.window = 1;
    vessaepTxSyncApuAttributes(unit, &s);
    Bytes datagram = link.serialize(link.end(1), unit);
    apuFree(unit);
    EXPECT_EQ(link.receive(link.end(0), datagram), 0);
    EXPECT_EQ(ctx.peerAck, peerAck);
    EXPECT_EQ(ctx.ebmBytes, 4000u);
    EXPECT_TRUE(m_log.contains("skipping suspicious ingress-rx pkt"));
}

} // namespace

namespace {

// A peer that sends endpoint headers with arbitrary numbers: nothing breaks, the ingress buffer
// stays within its bound, and the real peer's transfer completes afterwards.
TEST_F(EndpointTest, ArbitraryHeadersFromThePeerAreSurvived)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    Bytes data = pattern(40000, 12);
    link.write(0, data, 1400);
    std::mt19937 rng(77);
    for (int i = 0; i < 3000; ++i) {
        apu_t* unit = link.applicationUnit(link.end(0), pattern(rng() % 1500, i));
        ASSERT_NE(unit, nullptr);
        vessaepSegment_t s{};
        // Mostly near the real numbers, sometimes anywhere.
        s.sequence = rng() % 4 == 0 ? rng() : rng() % 200000;
        s.acknowledgement = rng() % 4 == 0 ? rng() : rng() % 50000;
        s.window = rng() % 65536;
        s.length = static_cast<uint32_t>(vessaepPayloadLength(unit));
        s.sackCount = rng() % 2;
        s.sackLeft = rng() % 100000;
        s.sackRight = s.sackLeft + rng() % 20000;
        vessaepTxSyncApuAttributes(unit, &s);
        Bytes datagram = link.serialize(link.end(0), unit);
        apuFree(unit);
        link.receive(link.end(1), datagram);
        ASSERT_LE(link.end(1).ctx.ibmBytes, VESSAEP_BUFFER_LIMIT_BYTES + 64u * 1500u);
    }
    // What the forged units put in order is the peer's problem; the stream from the real sender
    // to the other direction still works.
    Bytes reply = pattern(20000, 13);
    link.write(1, reply, 1400);
    ASSERT_TRUE(link.runUntil([&] { return link.end(0).delivered.size() >= reply.size(); }, 600 * kSecond));
    EXPECT_TRUE(Bytes(link.end(0).delivered.begin(), link.end(0).delivered.begin() + reply.size()) == reply);
}

// Bytes the memory pools have handed out and not taken back, over every pool.
uint64_t poolBytesHeld()
{
    uint64_t held = 0;
    for (uint32_t pool = 0; pool < MEMPOOL_COUNT; ++pool) {
        mempoolCounters_t counters{};
        if (mempoolGetCounters(pool, &counters) == 0 && counters.getAttempts > counters.stores) {
            held += (counters.getAttempts - counters.stores) * counters.blockSize;
        }
    }
    return held;
}

// A connected peer sending one-byte segments beyond a gap: each would hold a whole packet buffer.
// The buffers held stay under the ingress packet limit, and the real stream still completes.
TEST_F(EndpointTest, OneByteSegmentsBeyondAGapHoldNoMoreThanThePacketLimit)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    Bytes data = pattern(20000, 14);
    const uint64_t before = poolBytesHeld();
    vessaepContext_t& receiver = link.end(1).ctx;
    // Far past what the real peer has sent: every forged byte lies beyond a gap.
    const uint32_t gapEnd = receiver.ibmEnd + 100000;
    constexpr int kForged = 20000;
    uint64_t most = 0;
    for (int i = 0; i < kForged; ++i) {
        apu_t* unit = link.applicationUnit(link.end(0), Bytes{static_cast<uint8_t>(i)});
        ASSERT_NE(unit, nullptr);
        vessaepSegment_t s{};
        s.sequence = gapEnd + 2u * static_cast<uint32_t>(i); // never contiguous, never in order
        s.acknowledgement = link.end(0).ctx.ibmEnd;
        s.window = 65535;
        s.length = 1;
        vessaepTxSyncApuAttributes(unit, &s);
        Bytes datagram = link.serialize(link.end(0), unit);
        apuFree(unit);
        link.receive(link.end(1), datagram);
        most = std::max(most, poolBytesHeld());
    }
    EXPECT_LE(receiver.ibmPackets, VESSAEP_INGRESS_PACKET_LIMIT);
    // Each held packet costs its unit record and its buffer block, each within one 4 KiB pool
    // block; the bound is what the limit allows.
    const uint64_t perPacket = 2 * 4096;
    EXPECT_LT(most - before, uint64_t{VESSAEP_INGRESS_PACKET_LIMIT} * perPacket)
        << "held " << (most - before) << " bytes for " << kForged << " one-byte segments";
    // The real stream, sent after the flood, still arrives whole.
    link.write(0, data, 1400);
    ASSERT_TRUE(link.deliverAll(120 * kSecond));
    EXPECT_TRUE(Bytes(link.end(1).delivered.begin(), link.end(1).delivered.begin() + data.size()) == data);
    EXPECT_GT(receiver.ibmQueue.packetsDropped, 0u) << "the stream's segments made room at the limit";
}

} // namespace

namespace {

// Anyone who knows the flow's secret can acknowledge bytes still on their way (the trailer is
// not authenticated): here a run of the sender's datagrams is lost while forged acknowledgements
// claim it arrived, so the sender lets those bytes go and the receiver never gets them. The
// stream can never complete; it must end with an error once the receiver's own acknowledgements
// stay behind, instead of stalling with every byte after the gap outstanding. A forger that keeps
// repeating its acknowledgement (each one reaches what the sender took) must not keep it waiting.
TEST_F(EndpointTest, ForgedAcknowledgementsOfBytesInFlightEndTheFlowInsteadOfStallingIt)
{
    for (const bool repeated : {false, true}) {
        SCOPED_TRACE(repeated ? "the forger repeats" : "the forger acknowledges once");
        m_log.clear();
        EndpointLink link({});
        ASSERT_TRUE(link.start());
        Bytes data = pattern(2u << 20, 31);
        link.write(0, data, 1400);
        vessaepContext_t& sender = link.end(0).ctx;
        ASSERT_TRUE(link.runUntil([&] { return link.end(1).delivered.size() >= (256u << 10); }, 60 * kSecond));
        const uint64_t lostFrom = link.end(0).sentDatagrams + 1;
        link.dropWhen(
            [&](int from, uint64_t datagram) { return from == 0 && datagram >= lostFrom && datagram < lostFrom + 20; });
        ASSERT_TRUE(link.runUntil([&] { return link.end(0).sentDatagrams >= lostFrom + 20; }, 10 * kSecond));
        // Acknowledgements just ahead of the sender's unacknowledged point, as a forger on the
        // path would send them, up to what it has sent.
        const uint32_t from = sender.egressSndUna;
        const uint32_t to = sender.egressSndNxt;
        ASSERT_GT(to - from, 20u * 1000u) << "the lost run is in flight";
        auto forge = [&](uint32_t ack) {
            apu_t* unit = link.applicationUnit(link.end(1), {});
            ASSERT_NE(unit, nullptr);
            vessaepSegment_t s{};
            s.sequence = link.end(1).ctx.egressSndNxt;
            s.acknowledgement = ack;
            s.window = 65535;
            vessaepTxSyncApuAttributes(unit, &s);
            Bytes datagram = link.serialize(link.end(1), unit);
            apuFree(unit);
            link.receive(link.end(0), datagram);
        };
        uint32_t last = from;
        for (uint32_t ack = from + 1; static_cast<int32_t>(ack - to) <= 0; ack += 4096) {
            forge(ack);
            last = ack;
        }
        ASSERT_TRUE(static_cast<int32_t>(sender.peerAck - (from + 20u * 1000u)) > 0)
            << "the forged acknowledgements were taken";
        const uint64_t forgedAtUs = link.nowUs();
        link.dropWhen(nullptr);
        auto ended = [&] { return link.end(0).closedReason != 0 || link.end(1).delivered.size() == data.size(); };
        if (repeated) {
            for (int i = 0; i < 1200 && !ended(); ++i) {
                link.runFor(ended, kSecond / 10);
                forge(last);
            }
        } else {
            link.runUntil(ended, 120 * kSecond);
        }
        const uint64_t tookMs = (link.nowUs() - forgedAtUs) / 1000u;
        fprintf(stderr, "%zu of %zu bytes delivered; the sender %s after %llu ms\n", link.end(1).delivered.size(),
                data.size(), link.end(0).closedReason != 0 ? "ended the flow" : "still waits",
                static_cast<unsigned long long>(tookMs));
        EXPECT_LT(link.end(1).delivered.size(), data.size()) << "the gap stays";
        EXPECT_EQ(link.end(0).closedReason, VESSAEP_CLOSE_ACKNOWLEDGED_BYTES_LOST);
        EXPECT_GE(tookMs, VESSAEP_STALL_BOUND_MS);
        EXPECT_LT(tookMs, VESSAEP_STALL_BOUND_MS + 2000u);
        EXPECT_TRUE(m_log.contains("acknowledged bytes never reached it"));
    }
}

// A late duplicate of an old acknowledgement, on a link that reorders, is no sign of lost bytes:
// once everything is acknowledged the flow stays up however long it then idles.
TEST_F(EndpointTest, AnOldAcknowledgementArrivingLateDoesNotEndAnIdleFlow)
{
    EndpointLink link({});
    ASSERT_TRUE(link.start());
    Bytes data = pattern(200000, 32);
    link.write(0, data, 1400);
    const uint32_t early = link.end(0).ctx.peerAck;
    ASSERT_TRUE(link.deliverAll(60 * kSecond));
    ASSERT_TRUE(link.runUntil([&] { return link.end(0).ctx.ebmBytes == 0; }, 10 * kSecond));
    apu_t* unit = link.applicationUnit(link.end(1), {});
    ASSERT_NE(unit, nullptr);
    vessaepSegment_t s{};
    s.sequence = link.end(1).ctx.egressSndNxt;
    s.acknowledgement = early + 1400;
    s.window = 65535;
    vessaepTxSyncApuAttributes(unit, &s);
    Bytes datagram = link.serialize(link.end(1), unit);
    apuFree(unit);
    link.receive(link.end(0), datagram);
    link.runUntil([] { return false; }, 3 * VESSAEP_STALL_BOUND_MS * 1000ull);
    EXPECT_EQ(link.end(0).closedReason, 0);
}

} // namespace
