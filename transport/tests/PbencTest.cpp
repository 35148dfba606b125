// The piggyback encoder between two ends of the wire: which copies a packet carries, that they fit
// the sub-header's one-byte size and the budget, and which packets the receiver passes up.
#include "transport/src/piggyback/pbenc.h"
#include "transport/tests/testing/RecoveryModels.h"
#include "transport/tests/testing/WireLink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using VessaTesting::Bytes;

// A packet whose first two bytes are its number.
Bytes packet(unsigned id, size_t size)
{
    // There are at least two bytes, so the number always fits. Packet 300 starts with 0x01 0x2C
    // and is filled with 0xAC; the filler differs between neighbours, which helps when reading a
    // dump.
    Bytes b(size < 2 ? 2 : size, static_cast<uint8_t>(0xA0 + id % 16));
    b[0] = static_cast<uint8_t>(id >> 8);
    b[1] = static_cast<uint8_t>(id);
    return b;
}

// Keeps one encoder for each direction end: m_tx remembers packets sent on m_a, m_rx tracks what
// has arrived on m_b. They share nothing but the datagrams, so a test can lose, repeat or reorder
// these freely.
class PbencTest : public VessaTesting::WireLinkTest {
protected:
    void SetUp() override
    {
        WireLinkTest::SetUp();
        m_tx = pbencCreateInstance(1400);
        m_rx = pbencCreateInstance(1400);
        ASSERT_NE(nullptr, m_tx);
        ASSERT_NE(nullptr, m_rx);
    }
    void TearDown() override
    {
        pbencDestroyInstance(m_tx);
        pbencDestroyInstance(m_rx);
        WireLinkTest::TearDown();
    }

    // Runs one numbered packet through the sending encoder and returns the finished datagram. The
    // encoder advances even if the test then drops the result.
    Bytes send(unsigned id, size_t size = 20)
    {
        apu_t* unit = makeUnit(&m_a, packet(id, size));
        EXPECT_EQ(1, pbencEgress(m_tx, &m_a, unit));
        return close(&m_a, unit);
    }

    // Called by the receiving encoder for each packet it passes up. The callback owns the unit and
    // frees it. A payload too short to hold a number is recorded as 0xFFFF, so it shows up as a
    // mismatch.
    static void collect(void* argument, apu_t* unit)
    {
        Bytes p = payloadOf(unit);
        static_cast<std::vector<unsigned>*>(argument)->push_back(p.size() >= 2 ? (p[0] << 8 | p[1]) : 0xFFFFu);
        apuFree(unit);
    }

    // Receives a datagram; the numbers of the packets passed up are appended to m_up.
    int receive(const Bytes& datagram)
    {
        apu_t* unit = open(&m_b, datagram);
        EXPECT_NE(nullptr, unit);
        return unit != nullptr ? pbencIngress(m_rx, &m_b, unit, collect, &m_up) : -1;
    }

    // The numbers of the copies a datagram carries, newest first, read without passing them up.
    std::vector<unsigned> carried(const Bytes& datagram)
    {
        // Opens the datagram without involving m_rx, so looking at the copies does not change
        // which packets the receiver still expects.
        apu_t* unit = open(&m_b, datagram);
        std::vector<unsigned> ids;
        uint64_t value = 0;
        EXPECT_EQ(1, apuDeserializeAttribute(&m_b, unit, IPQ_ATTR_PBENC, 0, &value));
        auto* attribute = reinterpret_cast<pbenc_attribute_t*>(static_cast<uintptr_t>(value));
        for (pbencBlock_t* b = attribute != nullptr ? attribute->blocks : nullptr; b != nullptr; b = b->next) {
            Bytes p = payloadOf(b->unit);
            ids.push_back(p[0] << 8 | p[1]);
        }
        // The copies are read before this point because they hang off the unit's attribute.
        apuFree(unit);
        return ids;
    }

    pbencInstance_t* m_tx = nullptr;
    pbencInstance_t* m_rx = nullptr;
    std::vector<unsigned> m_up;
};

TEST_F(PbencTest, FirstPacketCarriesAnEmptySubHeader)
{
    Bytes wire = send(0, 5);
    // Five payload bytes come first and twelve trailer bytes follow, 17 in all. The comparison
    // below starts right behind the payload and covers eight of the twelve.
    ASSERT_EQ(5u + 6 + 6, wire.size());
    EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x00, 0x06, 0x43, 0x00, 0x0C}), Bytes(wire.begin() + 5, wire.begin() + 13));
}

// Packet 1 has only packet 0 to carry. By packet 4 the limit of three has pushed packet 0 out, and
// each later packet drops the oldest in turn.
TEST_F(PbencTest, APacketCarriesAtMostThreeEarlierOnes)
{
    std::vector<std::vector<unsigned>> got;
    for (unsigned id = 0; id < 6; ++id)
        got.push_back(carried(send(id)));
    EXPECT_EQ((std::vector<unsigned>{}), got[0]);
    EXPECT_EQ((std::vector<unsigned>{0}), got[1]);
    EXPECT_EQ((std::vector<unsigned>{3, 2, 1}), got[4]);
    EXPECT_EQ((std::vector<unsigned>{4, 3, 2}), got[5]);
}

// What a packet carries always fits the one-byte size field (253 body bytes) and the budget, so
// its trailer is written whole; oversized packets ride alone.
TEST_F(PbencTest, CopiesFitTheSubHeaderAndTheBudget)
{
    // The body sizes in the names are 2 + copies * (size + 4). Three copies of 80 bytes need 2 + 3
    // * 84 = 254, one over the limit of 253, while two need 170. The budget counts the packet too:
    // 50 + 54 is the packet plus one copy with its 4 bytes.
    struct {
        const char* name;
        size_t size;
        uint64_t budget;
        size_t copies;
    } cases[] = {
        {"small packets: three copies", 10, 1400, 3},
        {"60 bytes: three copies in 194 body bytes", 60, 1400, 3},
        {"80 bytes: three would need 254, so two", 80, 1400, 2},
        {"120 bytes: two copies in 250 body bytes", 120, 1400, 2},
        {"200 bytes: one copy", 200, 1400, 1},
        {"248 bytes: one copy fills 254, none fits", 248, 1400, 0},
        {"400 bytes never ride along", 400, 1400, 0},
        {"budget below one packet: no copies", 50, 40, 0},
        {"budget for the packet and one copy", 50, 50 + 54, 1},
    };
    unsigned id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new encoder has no history, so each case starts without copies, although the packet
        // numbers run on across cases.
        pbencDestroyInstance(m_tx);
        m_tx = pbencCreateInstance(c.budget);
        m_log.clear();
        for (int i = 0; i < 6; ++i) {
            Bytes wire = send(id++, c.size);
            std::vector<unsigned> ids = carried(wire);
            // The number of copies grows by one per packet until it reaches the limit of the case:
            // with three allowed, the six packets carry 0, 1, 2, 3, 3 and 3.
            EXPECT_EQ(static_cast<size_t>(i) < c.copies ? static_cast<size_t>(i) : c.copies, ids.size());
            // id has already moved on, so id - 1 is this packet and id - 2 the newest copy.
            for (size_t j = 0; j < ids.size(); ++j)
                EXPECT_EQ(id - 2 - j, ids[j]) << "copies are the packets just before, newest first";
        }
        EXPECT_FALSE(m_log.contains("failed to open a SUB header"));
    }
}

// Packet 3 carries 2, 1 and 0; after {0, 3} the receiver passes up 1 and 2 before 3 and drops the
// 0 it already had. Packet 5 reaches back only to 2, so 1 stays lost.
TEST_F(PbencTest, ReceiverPassesUpMissingPacketsOnceAndInOrder)
{
    struct {
        const char* name;
        std::vector<unsigned> arrivals; // indices into the packets sent
        std::vector<unsigned> up;
    } cases[] = {
        {"2 lost: its copy rides on 3, a late 2 is a duplicate", {0, 1, 3, 2}, {0, 1, 2, 3}},
        {"two lost in a row", {0, 3}, {0, 1, 2, 3}},
        {"a packet arriving twice", {0, 1, 1, 2}, {0, 1, 2}},
        {"four lost: the oldest is gone", {0, 5}, {0, 2, 3, 4, 5}},
        {"a jump of eight passes every copy up", {0, 9, 10}, {0, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pbencDestroyInstance(m_tx);
        pbencDestroyInstance(m_rx);
        m_tx = pbencCreateInstance(1400);
        m_rx = pbencCreateInstance(1400);
        m_up.clear();
        std::vector<Bytes> wire;
        // All eleven packets are encoded before any arrives, so a case can pick arrivals in any
        // order by index.
        for (unsigned id = 0; id <= 10; ++id)
            wire.push_back(send(id));
        // Receiving returns 1 for a duplicate as well; only the list of numbers shows that it was
        // not passed up again.
        for (unsigned a : c.arrivals)
            EXPECT_EQ(1, receive(wire[a]));
        EXPECT_EQ(c.up, m_up);
    }
}

TEST_F(PbencTest, NumbersWrapWithoutAJump)
{
    // Both ends must start from the same number, or the first arrival would look like a jump.
    // Packets 0 to 5 are then numbered 65533, 65534, 65535, 0, 1 and 2, so lost packet 2 is
    // recovered across the wrap and packet 4 after it.
    m_tx->egressSequence = 65533;
    m_rx->expected = 65533;
    std::vector<Bytes> wire;
    for (unsigned id = 0; id < 6; ++id)
        wire.push_back(send(id));
    for (unsigned a : {0, 1, 3, 5})
        receive(wire[a]);
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3, 4, 5}), m_up);
}

TEST_F(PbencTest, APacketWithoutReadableCopiesStillGoesUp)
{
    // This packet skips the sending encoder and so has no copies attached. The receiver logs that
    // and passes the packet up all the same.
    apu_t* plain = makeUnit(&m_a, packet(77, 12));
    receive(close(&m_a, plain));
    EXPECT_EQ((std::vector<unsigned>{77}), m_up);
    EXPECT_TRUE(m_log.contains("failed to deserialize piggyback_encoder attribute"));
}

// Seeded random loss: a packet comes up exactly when it or one of the three after it arrived.
TEST_F(PbencTest, SeededLossyLinkRecoversWhatTheCopiesCover)
{
    struct {
        const char* name;
        double loss;
        unsigned seed;
    } cases[] = {{"1 %", 0.01, 11}, {"5 %", 0.05, 12}, {"10 %", 0.10, 13}, {"30 %", 0.30, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pbencDestroyInstance(m_tx);
        pbencDestroyInstance(m_rx);
        m_tx = pbencCreateInstance(1400);
        m_rx = pbencCreateInstance(1400);
        m_up.clear();
        // The fixed seed makes a failure repeatable. The expected list is worked out from the
        // arrivals actually drawn, so the test does not depend on a particular loss pattern.
        std::mt19937 random(c.seed);
        std::bernoulli_distribution drop(c.loss);
        const unsigned n = 600;
        std::vector<bool> arrived(n);
        for (unsigned id = 0; id < n; ++id) {
            // Encoded before the draw, so a lost packet still enters the sender's history and can
            // ride on later ones. Sizes stay at 49 bytes or less, where three copies need at most
            // 2 + 3 * 53 = 161 bytes and always fit.
            Bytes wire = send(id, 20 + id % 30);
            arrived[id] = !drop(random);
            if (arrived[id])
                receive(wire);
        }
        const std::vector<unsigned> expected = VessaTesting::piggybackDelivered(arrived);
        EXPECT_EQ(expected, m_up);
    }
}

} // namespace
