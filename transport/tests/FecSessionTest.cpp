// The block FEC encoder and decoder sessions end to end: an encoder's units cross a link that drops
// or repeats chosen units into a decoder, and what comes out is checked against what went in.
#include "transport/src/blockfec/fecSession.h"
#include "transport/src/stats/statsApi.h"
#include "transport/tests/testing/RecoveryModels.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One unit on the wire: its header fields and bytes, and the carrier id it rode on (0 = parity).
struct WireUnit {
    fecUnit_t header;
    Bytes payload;
    int carrier;
};

struct Delivered {
    uint32_t block;
    uint8_t index;
    uint16_t baseWord;
    Bytes payload;
    int carrier; // 0 for a restored unit
};

// Owner of both sessions: records what each callback was given.
struct Harness {
    std::vector<WireUnit> wire;
    std::vector<Delivered> delivered;
    std::multiset<int> dropped;
    std::map<uint32_t, unsigned> counts;
    bool encTimerArmed = false;
    bool decTimerArmed = false;
    uint32_t encTimerMs = 0;
};

Harness* owner(void* p)
{
    return static_cast<Harness*>(p);
}

const fecSessionOps_t kEncoderOps = {
    [](void* o, const fecUnit_t* u, void* carrier) {
        WireUnit w{*u, Bytes(u->payload, u->payload + u->payloadSize),
                   static_cast<int>(reinterpret_cast<intptr_t>(carrier))};
        w.header.payload = nullptr;
        owner(o)->wire.push_back(w);
    },
    nullptr,
    [](void* o, void* carrier) { owner(o)->dropped.insert(static_cast<int>(reinterpret_cast<intptr_t>(carrier))); },
    [](void* o, uint32_t ms) {
        owner(o)->encTimerArmed = true;
        owner(o)->encTimerMs = ms;
    },
    [](void* o) { owner(o)->encTimerArmed = false; },
    [](void* o, uint32_t event, uint32_t) { owner(o)->counts[event]++; },
};

const fecSessionOps_t kDecoderOps = {
    nullptr,
    [](void* o, const fecUnit_t* u, void* carrier) {
        owner(o)->delivered.push_back({u->block, static_cast<uint8_t>(u->indexByte), u->baseWord,
                                       Bytes(u->payload, u->payload + u->length),
                                       static_cast<int>(reinterpret_cast<intptr_t>(carrier))});
    },
    [](void* o, void* carrier) { owner(o)->dropped.insert(static_cast<int>(reinterpret_cast<intptr_t>(carrier))); },
    [](void* o, uint32_t) { owner(o)->decTimerArmed = true; },
    [](void* o) { owner(o)->decTimerArmed = false; },
    [](void* o, uint32_t event, uint32_t) { owner(o)->counts[event]++; },
};

void* carrierOf(int id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// Payload of the n-th unit sent: lengths vary so that restored lengths are checked too.
Bytes payloadOf(int n)
{
    Bytes b(static_cast<size_t>((n * 37) % 90 + 1));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(n * 7 + i);
    return b;
}

class FecSessionTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        ASSERT_EQ(FEC_OK, fecEncNewSession(&m_enc, &kEncoderOps, &m_h));
        ASSERT_EQ(FEC_OK, fecDecNewSession(&m_dec, &kDecoderOps, &m_rx));
        m_enc->tlr = 4;
        m_enc->latencyTimeout = 100;
        m_dec->latencyTimeout = 225;
    }
    void TearDown() override
    {
        fecEncDeleteSession(m_enc);
        fecDecDeleteSession(m_dec);
        TransportTest::TearDown();
    }

    void setLoss(uint32_t network, uint32_t burst)
    {
        m_enc->percentNetworkLoss = network;
        m_enc->randomLoss = network - burst;
        m_enc->burstLoss = burst;
    }

    // Encodes units first..first+count-1 (carrier ids are n + 1). Borrowed, each unit points at a
    // scratch buffer that is overwritten as soon as the call returns, as a carrier's buffer is once
    // it has gone on.
    void encode(int first, int count, bool borrowed = false)
    {
        for (int n = first; n < first + count; ++n) {
            Bytes p = payloadOf(n);
            const auto make = borrowed ? fecUnitBorrowData : fecUnitNewData;
            fecUnit_t* u = make(0, 0, static_cast<uint16_t>(0x100 + n), p.data(), static_cast<uint32_t>(p.size()));
            ASSERT_NE(nullptr, u);
            ASSERT_EQ(FEC_OK, fecEncEncode(m_enc, u, carrierOf(n + 1)));
            std::fill(p.begin(), p.end(), 0xEE);
        }
    }

    // Hands wire unit i to the decoder as the receiving side would rebuild it.
    void receive(size_t i)
    {
        const WireUnit& w = m_h.wire[i];
        fecUnit_t* u = w.header.kind == FEC_KIND_DATA
                           ? fecUnitNewData(w.header.block, w.header.indexByte, w.header.baseWord, w.payload.data(),
                                            static_cast<uint32_t>(w.payload.size()))
                           : nullptr;
        if (u == nullptr) {
            fecUnit_t* d = fecUnitNewData(0, 0, 0, w.payload.data(), static_cast<uint32_t>(w.payload.size()));
            fecUnit_t header = w.header;
            header.payload = d->payload;
            header.payloadSize = d->payloadSize;
            *d = header;
            u = d;
        }
        ASSERT_EQ(FEC_OK, fecDecDecode(m_dec, u, carrierOf(1000 + w.carrier)));
    }

    // As receive, but the unit borrows its bytes from a scratch buffer overwritten after the call.
    void receiveBorrowed(size_t i)
    {
        const WireUnit& w = m_h.wire[i];
        Bytes scratch = w.payload;
        fecUnit_t* u = fecUnitBorrowData(w.header.block, w.header.indexByte, w.header.baseWord, scratch.data(),
                                         static_cast<uint32_t>(scratch.size()));
        ASSERT_NE(nullptr, u);
        u->kind = w.header.kind;
        u->length = w.header.length;
        u->code = w.header.code;
        u->parityIndex = w.header.parityIndex;
        ASSERT_EQ(FEC_OK, fecDecDecode(m_dec, u, carrierOf(1000 + w.carrier)));
        std::fill(scratch.begin(), scratch.end(), 0xEE);
    }

    size_t parityOnWire() const
    {
        size_t n = 0;
        for (const auto& w : m_h.wire)
            n += w.header.kind == FEC_KIND_PARITY;
        return n;
    }

    Harness m_h;
    Harness m_rx;
    fecEncoder_t* m_enc = nullptr;
    fecDecoder_t* m_dec = nullptr;
};

TEST_F(FecSessionTest, RedundancyFollowsThePeersLoss)
{
    struct {
        const char* name;
        uint32_t network, burst, tlr;
        uint8_t limitM, limitPercent;
        size_t parity;
    } cases[] = {
        {"3 % random loss, tlr 4: level 6 entry 5, plus one", 300, 0, 4, 0, 100, 6},
        {"0.4 % light loss", 40, 0, 4, 0, 100, 2},
        {"loss at the target: no block opens", 4, 0, 4, 0, 100, 0},
        {"redundancy limited to one unit", 300, 0, 4, 1, 100, 1},
        {"redundancy limited to 30 %", 300, 0, 4, 0, 30, 3},
        {"mostly burst loss still sized by its random part", 500, 300, 4, 0, 100, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_h.wire.clear();
        setLoss(c.network, c.burst);
        m_enc->tlr = c.tlr;
        m_enc->redundancyLimitM = c.limitM;
        m_enc->redundancyLimitPercent = c.limitPercent;
        encode(0, 10);
        EXPECT_EQ(c.parity, parityOnWire());
        EXPECT_FALSE(m_h.encTimerArmed) << "the tenth unit closes the block";
    }
}

TEST_F(FecSessionTest, UnitsPassThroughWhileLossIsAtTheTargetOrTheModeForbids)
{
    struct {
        const char* name;
        uint32_t loss, mode;
    } cases[] = {{"loss 4 at tlr 4", 4, 1}, {"loss 2 below tlr 4", 2, 1}, {"mode 2", 300, 2}, {"mode 3", 300, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_h.wire.clear();
        setLoss(c.loss, 0);
        m_enc->operatingMode = c.mode;
        encode(0, 3);
        ASSERT_EQ(3u, m_h.wire.size());
        for (const auto& w : m_h.wire) {
            EXPECT_EQ(FEC_KIND_DATA, w.header.kind);
            EXPECT_EQ(FEC_INDEX_OUTSIDE_BLOCK, w.header.indexByte & 0x7F);
        }
        EXPECT_EQ(1, m_enc->passthrough);
        EXPECT_FALSE(m_h.encTimerArmed);
    }
}

TEST_F(FecSessionTest, TimerClosesAShortBlockWithItsOwnCode)
{
    setLoss(300, 0);
    encode(0, 3);
    EXPECT_TRUE(m_h.encTimerArmed);
    EXPECT_EQ(100u, m_h.encTimerMs);
    ASSERT_EQ(FEC_OK, fecEncFlush(m_enc, FEC_FLUSH_CLOSE)); // the latency timer fired
    ASSERT_EQ(6u, m_h.wire.size());
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(FEC_KIND_PARITY, m_h.wire[i].header.kind);
        EXPECT_EQ(3, m_h.wire[i].header.code.k);
        EXPECT_EQ(3, m_h.wire[i].header.code.m) << "m = min(entry + 1, k)";
        EXPECT_EQ(i - 3, m_h.wire[i].header.parityIndex);
        EXPECT_EQ(0u, m_h.wire[i].header.block);
    }
    encode(3, 1);
    EXPECT_EQ(1u, m_h.wire.back().header.block) << "the next block has the next number";
    EXPECT_EQ(FEC_BAD_FLAGS, fecEncFlush(m_enc, FEC_FLUSH_IN_ORDER));
    EXPECT_EQ(FEC_OK, fecEncFlush(m_enc, FEC_FLUSH_DISCARD));
    EXPECT_EQ(7u, m_h.wire.size()) << "a discarded block sends no parity";
}

// Every single lost data unit of a ten-unit block comes back, in order, with its own length and
// base word; the restored unit has no carrier, every other carrier comes back exactly once.
TEST_F(FecSessionTest, EverySingleLossOfABlockIsRestoredInOrder)
{
    setLoss(300, 0);
    encode(0, 10);
    ASSERT_EQ(16u, m_h.wire.size());
    for (unsigned lost = 0; lost < 10; ++lost) {
        SCOPED_TRACE("lost index " + std::to_string(lost));
        fecDecDeleteSession(m_dec);
        m_rx = Harness();
        ASSERT_EQ(FEC_OK, fecDecNewSession(&m_dec, &kDecoderOps, &m_rx));
        for (size_t i = 0; i < m_h.wire.size(); ++i)
            if (i != lost)
                receive(i);
        ASSERT_EQ(10u, m_rx.delivered.size());
        for (unsigned i = 0; i < 10; ++i) {
            const Delivered& d = m_rx.delivered[i];
            EXPECT_EQ(i, d.index & FEC_INDEX_MASK);
            EXPECT_EQ(payloadOf(static_cast<int>(i)), d.payload);
            EXPECT_EQ(0x100 + i, d.baseWord);
            EXPECT_EQ(i == lost ? 0 : 1000 + static_cast<int>(i) + 1, d.carrier);
        }
        EXPECT_EQ(1u, m_rx.counts[STATS_EVENT_RECOVERED]);
        EXPECT_EQ(6u, m_rx.dropped.size()) << "the parity units' packets";
        EXPECT_FALSE(m_rx.decTimerArmed) << "a complete block needs no timer";
    }
}

TEST_F(FecSessionTest, DuplicatesAndOddIndicesAreDropped)
{
    setLoss(300, 0);
    encode(0, 10);
    encode(10, 2);
    // Data twice while its block is open, again after the block was given up on by the timer and
    // once more after the decoder moved two blocks on.
    receive(0);
    receive(0);
    receive(1);
    ASSERT_EQ(FEC_OK, fecDecFlush(m_dec, FEC_FLUSH_CLOSE));
    receive(1);
    receive(16); // block 1 opens
    m_h.wire[16].header.block = 2;
    receive(16); // block 2 opens, block 0 is now two behind
    receive(0);
    EXPECT_EQ(4u, m_rx.delivered.size()) << "0, 1, then the unit of block 1 and its copy numbered 2";
    EXPECT_EQ(3u, m_rx.dropped.size());

    // An index that fits no slot leaves the slot alone.
    WireUnit odd = m_h.wire[2];
    odd.header.indexByte = 12;
    odd.header.block = 2;
    m_h.wire.push_back(odd);
    size_t before = m_rx.delivered.size();
    receive(m_h.wire.size() - 1);
    EXPECT_EQ(before, m_rx.delivered.size());
    EXPECT_EQ(4u, m_rx.dropped.size());
}

// Random loss on a seeded link, one case per loss rate: every unit either arrives, is restored
// by the rule, or is counted lost; order holds within and across blocks; no unit comes twice and
// every carrier is given back once.
TEST_F(FecSessionTest, SeededLossyLinkDeliversInOrderWhatTheCodeAllows)
{
    struct {
        const char* name;
        double loss;
        uint32_t reported;
        unsigned seed;
    } cases[] = {{"1 %", 0.01, 100, 1}, {"5 %", 0.05, 500, 2}, {"10 %", 0.10, 1000, 3}, {"20 %", 0.20, 2000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fecEncDeleteSession(m_enc);
        fecDecDeleteSession(m_dec);
        m_h = Harness();
        m_rx = Harness();
        ASSERT_EQ(FEC_OK, fecEncNewSession(&m_enc, &kEncoderOps, &m_h));
        ASSERT_EQ(FEC_OK, fecDecNewSession(&m_dec, &kDecoderOps, &m_rx));
        m_enc->tlr = 4;
        setLoss(c.reported, 0);
        const int units = 400;
        encode(0, units);
        fecEncFlush(m_enc, FEC_FLUSH_CLOSE);
        std::mt19937 random(c.seed);
        std::bernoulli_distribution drop(c.loss);
        // Per block: its code and what was lost.
        std::map<uint32_t, fecCode_t> codes;
        std::map<uint32_t, unsigned> lostData, lostParity;
        for (size_t i = 0; i < m_h.wire.size(); ++i) {
            const fecUnit_t& h = m_h.wire[i].header;
            if (h.kind == FEC_KIND_PARITY)
                codes[h.block] = h.code;
            if (drop(random)) {
                (h.kind == FEC_KIND_DATA ? lostData[h.block] |= 1u << (h.indexByte & FEC_INDEX_MASK)
                                         : lostParity[h.block] |= 1u << h.parityIndex);
                m_rx.dropped.insert(1000 + m_h.wire[i].carrier); // never reaches the decoder
                continue;
            }
            receive(i);
        }
        fecDecFlush(m_dec, FEC_FLUSH_CLOSE);
        std::set<int> expected;
        for (int n = 0; n < units; ++n)
            expected.insert(n);
        for (const auto& block : lostData) {
            unsigned back = VessaTesting::fecRecoverable(codes[block.first], block.second, lostParity[block.first]);
            for (unsigned i = 0; i < 10; ++i)
                if ((block.second & (1u << i)) && !(back & (1u << i)))
                    expected.erase(static_cast<int>(block.first * 10 + i));
        }
        std::vector<int> got;
        for (const auto& d : m_rx.delivered)
            got.push_back(static_cast<int>(d.block * 10 + (d.index & FEC_INDEX_MASK)));
        EXPECT_EQ(std::vector<int>(expected.begin(), expected.end()), got);
        for (size_t i = 0; i < m_rx.delivered.size(); ++i)
            EXPECT_EQ(payloadOf(got[i]), m_rx.delivered[i].payload) << "unit " << got[i];
        std::multiset<int> carriers = m_rx.dropped;
        for (const auto& d : m_rx.delivered)
            if (d.carrier != 0)
                carriers.insert(d.carrier);
        for (int n = 0; n < units; ++n)
            EXPECT_EQ(1u, carriers.count(1000 + n + 1)) << "carrier of unit " << n;
        EXPECT_EQ(parityOnWire(), carriers.count(1000));
        EXPECT_GT(m_rx.counts[STATS_EVENT_RECOVERED], 0u);
    }
}

// A parity that names another code than the block's first parity cannot be combined with it: it is
// refused, and the block is still restored from the parity that fits.
TEST_F(FecSessionTest, AParityOfAnotherCodeIsRefused)
{
    openCategory(BLOCKFEC_CATEGORY);
    setLoss(300, 0);
    encode(0, 3);
    fecEncFlush(m_enc, FEC_FLUSH_CLOSE);
    ASSERT_EQ(6u, m_h.wire.size()); // three data, three parity of (3, 3)
    WireUnit stranger = m_h.wire[4];
    stranger.header.code.m = 2; // parity 1 of a (3, 2) code: a free position, another code
    m_h.wire.push_back(stranger);
    receive(0);
    receive(2);
    receive(3); // parity 0 of (3, 3) fixes the code of the block
    receive(6); // the stranger
    EXPECT_EQ(2u, m_rx.dropped.count(1000)) << "parity packets are dropped once their bytes are kept, or refused";
    EXPECT_TRUE(m_log.contains("names another code"));
    receive(4);
    receive(5);
    ASSERT_EQ(3u, m_rx.delivered.size());
    EXPECT_EQ(payloadOf(1), m_rx.delivered[1].payload);
}

// Units that borrow their bytes from the carrier: those that pass outside a block need no copy,
// those a block keeps are copied before the carrier goes, so parity and restored units carry the
// bytes that were sent, not what the carrier's buffer held later.
TEST_F(FecSessionTest, BorrowedPayloadsAreCopiedWhereABlockKeepsThem)
{
    struct {
        const char* name;
        uint32_t loss;
        size_t parity;
    } cases[] = {{"loss at the target: units pass outside any block", 4, 0}, {"3 % loss: one block", 300, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_h = Harness();
        setLoss(c.loss, 0);
        encode(0, 10, /*borrowed=*/true);
        ASSERT_EQ(10u + c.parity, m_h.wire.size());
        for (int n = 0; n < 10; ++n)
            EXPECT_EQ(payloadOf(n), m_h.wire[static_cast<size_t>(n)].payload) << "unit " << n << " as sent";
        for (unsigned lost : {3u, 9u}) {
            SCOPED_TRACE("lost index " + std::to_string(lost));
            fecDecDeleteSession(m_dec);
            m_rx = Harness();
            ASSERT_EQ(FEC_OK, fecDecNewSession(&m_dec, &kDecoderOps, &m_rx));
            for (size_t i = 0; i < m_h.wire.size(); ++i)
                if (i != lost)
                    receiveBorrowed(i);
            ASSERT_EQ(c.parity != 0 ? 10u : 9u, m_rx.delivered.size());
            for (const Delivered& d : m_rx.delivered) {
                unsigned index = c.parity != 0 ? (d.index & FEC_INDEX_MASK) : static_cast<unsigned>(d.carrier - 1001);
                if (d.carrier == 0) {
                    EXPECT_EQ(lost, index) << "only the lost unit is restored";
                }
                EXPECT_EQ(payloadOf(static_cast<int>(index)), d.payload) << "unit " << index << " as it was sent";
                EXPECT_EQ(0x100 + index, d.baseWord);
            }
        }
    }
}

} // namespace
