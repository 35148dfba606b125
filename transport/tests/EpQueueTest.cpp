// The endpoint's sequence-ordered queue: placement in order and beyond gaps, duplicates and
// replacements, admission into flight, selective acknowledgements, retransmission marks, the
// capacity bound, and argument errors that leave the queue untouched.
#include "transport/src/epqueue/epQueue.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/mempool/mempool.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

struct Seg {
    uint32_t seq;
    uint32_t len;
};

class EpQueueTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_module), 0);
        ASSERT_EQ(qbmCreateQueue(m_ctx, &m_q), 0);
        openCategory(QBM_CATEGORY);
    }

    void TearDown() override
    {
        if (m_q.initialised) {
            qbmDeleteQueue(m_ctx, &m_q);
        }
        uninit_module_apu(&m_module);
        apuSetAttributeCatalogue(nullptr, 0);
        TransportTest::TearDown();
    }

    static apu_t* unit(uint32_t seq, uint32_t len, uint16_t flags = 0)
    {
        apu_t* u = apuAlloc(6);
        auto* info =
            reinterpret_cast<vessaep_info_t*>(static_cast<uintptr_t>(apuCreateAttribute(u, IPQ_ATTR_VESSAEP_INFO)));
        info->sequence = seq;
        info->dataLength = static_cast<uint16_t>(len);
        info->flags = flags;
        return u;
    }

    // Enqueues and, when the queue did not take the unit, frees it as the caller must.
    uint32_t put(uint32_t seq, uint32_t len, uint32_t* expected = nullptr)
    {
        apu_t* u = unit(seq, len);
        uint32_t rc = qbmEnqueuePacket(m_ctx, &m_q, u, expected);
        if (rc != 0 && rc != QBM_RESULT_REPLACED) {
            apuFree(u);
        }
        return rc;
    }

    std::vector<std::pair<uint32_t, uint32_t>> order() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const qbmEntry_t* e = m_q.head; e != nullptr; e = e->next) {
            out.emplace_back(e->sequence, e->length);
        }
        return out;
    }

    qbmQueueInfo_t info() const
    {
        qbmQueueInfo_t i{};
        EXPECT_EQ(qbmGetQueueInfo(m_ctx, &m_q, &i), 0);
        return i;
    }

    void fill(uint32_t packets, uint32_t len = 100)
    {
        for (uint32_t i = 0; i < packets; ++i) {
            ASSERT_EQ(put(i * len, len), 0u);
        }
    }

    int m_flow = 0;
    const void* m_ctx = &m_flow;
    module_api_t m_module{};
    qbmQueue_t m_q{};
};

struct EnqueueCase {
    const char* name;
    bool resetHistory;
    std::vector<Seg> segs;
    std::vector<uint32_t> results;
    uint32_t expected;
    uint32_t queuedUnits, outOfOrderUnits, outOfOrderPackets;
    std::vector<std::pair<uint32_t, uint32_t>> order;
};

TEST_F(EpQueueTest, EnqueuePlacesDuplicatesAndReplacements)
{
    const uint32_t D = QBM_RESULT_DUPLICATE, R = QBM_RESULT_REPLACED;
    const EnqueueCase cases[] = {
        {"first in order", false, {{0, 100}}, {0}, 100, 100, 0, 0, {{0, 100}}},
        {"gap filled joins the later packet",
         false,
         {{0, 100}, {200, 100}, {100, 100}},
         {0, 0, 0},
         300,
         300,
         0,
         0,
         {{0, 100}, {100, 100}, {200, 100}}},
        {"same packet twice", false, {{0, 100}, {0, 100}}, {0, D}, 100, 100, 0, 0, {{0, 100}}},
        {"earlier start with the same end replaces",
         false,
         {{0, 100}, {300, 100}, {250, 150}},
         {0, 0, R},
         100,
         100,
         150,
         1,
         {{0, 100}, {250, 150}}},
        {"later start with the same end is a duplicate",
         false,
         {{0, 100}, {250, 150}, {300, 100}},
         {0, 0, D},
         100,
         100,
         150,
         1,
         {{0, 100}, {250, 150}}},
        {"in-order packet absorbs what it covers",
         false,
         {{0, 100}, {200, 50}, {100, 200}},
         {0, 0, R},
         300,
         300,
         0,
         0,
         {{0, 100}, {100, 200}}},
        {"out-of-order packet placed before a later one, gap kept",
         false,
         {{0, 100}, {500, 100}, {300, 100}, {100, 200}},
         {0, 0, 0, 0},
         400,
         400,
         100,
         1,
         {{0, 100}, {100, 200}, {300, 100}, {500, 100}}},
        {"sequence numbers wrap past 2^32",
         true,
         {{0xFFFFFF00u, 0x100}, {100, 100}, {0, 100}},
         {0, 0, 0},
         200,
         0x100 + 200,
         0,
         0,
         {{0xFFFFFF00u, 0x100}, {0, 100}, {100, 100}}},
        {"partial overlap with the expected sequence is in order",
         false,
         {{0, 100}, {50, 100}},
         {0, 0},
         150,
         200,
         0,
         0,
         {{0, 100}, {50, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qbmDeleteQueue(m_ctx, &m_q);
        ASSERT_EQ(qbmCreateQueue(m_ctx, &m_q), 0);
        if (c.resetHistory) {
            qbmResetEnqueuingHistory(m_ctx, &m_q);
        }
        for (size_t i = 0; i < c.segs.size(); ++i) {
            uint32_t expected = 0xDEAD;
            EXPECT_EQ(c.results[i], put(c.segs[i].seq, c.segs[i].len, &expected)) << "segment " << i;
            EXPECT_EQ(expected, m_q.expected) << "segment " << i;
        }
        qbmQueueInfo_t i = info();
        EXPECT_EQ(c.expected, i.expected);
        EXPECT_EQ(c.queuedUnits, i.queuedUnits);
        EXPECT_EQ(c.outOfOrderUnits, i.outOfOrderUnits);
        EXPECT_EQ(c.outOfOrderPackets, i.outOfOrderPackets);
        EXPECT_EQ(c.order, order());
    }
}

TEST_F(EpQueueTest, ControlFlagsTakeSequenceSpace)
{
    apu_t* u = unit(0, 100, 0x8000 | 0x4000);
    EXPECT_EQ(qbmUnitLength(u), 102u);
    ASSERT_EQ(qbmEnqueuePacket(m_ctx, &m_q, u, nullptr), 0u);
    EXPECT_EQ(info().expected, 102u);
    EXPECT_EQ(info().end, 102u);
}

TEST_F(EpQueueTest, InfoReportsEveryRegion)
{
    fill(4);                      // 0..400
    ASSERT_EQ(put(600, 100), 0u); // beyond a gap
    ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, 200, 0, nullptr, nullptr, nullptr, nullptr), 0);
    qbmQueueInfo_t i = info();
    EXPECT_EQ(i.inflightUnits, 200u);
    EXPECT_EQ(i.inflightPackets, 2u);
    EXPECT_EQ(i.inflightFirst, 0u);
    EXPECT_EQ(i.inflightEnd, 200u);
    EXPECT_EQ(i.queuedUnits, 200u);
    EXPECT_EQ(i.queuedPackets, 2u);
    EXPECT_EQ(i.queuedFirst, 200u);
    EXPECT_EQ(i.queuedEnd, 400u);
    EXPECT_EQ(i.expected, 400u);
    EXPECT_EQ(i.outOfOrderUnits, 100u);
    EXPECT_EQ(i.outOfOrderPackets, 1u);
    EXPECT_EQ(i.outOfOrderFirst, 600u);
    EXPECT_EQ(i.end, 700u);

    qbmDeleteQueue(m_ctx, &m_q);
    ASSERT_EQ(qbmCreateQueue(m_ctx, &m_q), 0);
    i = info();
    EXPECT_EQ(i.inflightFirst + i.inflightEnd + i.queuedFirst + i.queuedEnd + i.outOfOrderFirst + i.end, 0u)
        << "empty regions report 0";
}

TEST_F(EpQueueTest, AdmissionWithinTheBudget)
{
    struct {
        const char* name;
        uint32_t budget, fill;
        uint32_t units, first, end;
        uint64_t packets;
    } cases[] = {
        {"fill 0 stops before overshooting", 150, 0, 100, 0, 100, 1},
        {"fill 1 admits the packet that overshoots", 150, 1, 200, 0, 200, 2},
        {"exact budget", 200, 0, 200, 0, 200, 2},
        {"budget below one packet", 50, 0, 0, 0, 0, 0},
        {"no budget", 0, 1, 0, 0, 0, 0},
        {"budget beyond the queued data stops at the gap", 10000, 1, 300, 0, 300, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qbmDeleteQueue(m_ctx, &m_q);
        ASSERT_EQ(qbmCreateQueue(m_ctx, &m_q), 0);
        fill(3);
        ASSERT_EQ(put(500, 100), 0u);
        uint32_t units = 9, first = 9, end = 9;
        uint64_t packets = 9;
        ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, c.budget, c.fill, &units, &first, &end, &packets), 0);
        EXPECT_EQ(c.units, units);
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.end, end);
        EXPECT_EQ(c.packets, packets);
        EXPECT_EQ(m_q.inflightUnits, c.units);
        EXPECT_EQ(m_q.queuedUnits, 300u - c.units);
        EXPECT_EQ(m_q.outOfOrderUnits, 100u) << "the out-of-order packet is never admitted";
    }
    EXPECT_EQ(qbmAdmitInflight(m_ctx, &m_q, 100, 2, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(m_log.contains("Invalid fill (2)"));
}

TEST_F(EpQueueTest, FetchMarkAndRetransmit)
{
    fill(3);
    ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, 300, 0, nullptr, nullptr, nullptr, nullptr), 0);
    std::vector<uint32_t> sent;
    apu_t* u = nullptr;
    uint8_t count = 0;
    while (qbmFetchTransmitPacket(m_ctx, &m_q, &u, &count) == 0 && u != nullptr) {
        EXPECT_EQ(count, 1);
        sent.push_back(reinterpret_cast<vessaep_info_t*>(apuGetAttribute(u, IPQ_ATTR_VESSAEP_INFO))->sequence);
        apuFree(u);
    }
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 100, 200}));
    EXPECT_EQ(qbmFetchTransmitPacket(m_ctx, &m_q, &u, &count), 0);
    EXPECT_EQ(u, nullptr) << "fetched twice without a new mark";

    // Packet 100..200 was selectively acknowledged: a mark over everything skips it.
    qbmSackRange_t partial{150, 200}, whole{100, 200};
    EXPECT_EQ(qbmSACKPackets(m_ctx, &m_q, &partial), 0u) << "a range covering part of a packet marks nothing";
    EXPECT_EQ(qbmSACKPackets(m_ctx, &m_q, &whole), 100u);
    EXPECT_EQ(qbmSACKPackets(m_ctx, &m_q, &whole), 0u) << "only newly acknowledged units count";

    uint32_t units, first, end;
    uint64_t packets;
    ASSERT_EQ(qbmMarkRetransmit(m_ctx, &m_q, 0, 300, &units, &first, &end, &packets), 0);
    EXPECT_EQ(units, 200u);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 300u);
    EXPECT_EQ(packets, 2u);
    ASSERT_EQ(qbmMarkRetransmit(m_ctx, &m_q, 0, 300, &units, &first, &end, &packets), 0);
    EXPECT_EQ(units, 0u) << "already marked";
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 0u);

    sent.clear();
    while (qbmFetchTransmitPacket(m_ctx, &m_q, &u, &count) == 0 && u != nullptr) {
        EXPECT_EQ(count, 2);
        sent.push_back(reinterpret_cast<vessaep_info_t*>(apuGetAttribute(u, IPQ_ATTR_VESSAEP_INFO))->sequence);
        apuFree(u);
    }
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 200}));

    qbmClearAllSACKs(m_ctx, &m_q);
    ASSERT_EQ(qbmMarkRetransmit(m_ctx, &m_q, 100, 200, &units, &first, &end, &packets), 0);
    EXPECT_EQ(units, 100u) << "cleared acknowledgements make the packet markable again";
}

// Selective acknowledgements against a plain model of the flight: whatever mix of growing blocks,
// new blocks, acknowledgements, cleared marks and flights sent again comes, each packet is marked
// once, the units newly marked are what the model counts, and no packet outside a range is marked.
TEST_F(EpQueueTest, SelectiveAcknowledgementsMatchAPlainWalkOfTheFlight)
{
    const uint32_t len = 100;
    uint32_t next = 0;
    auto sendMore = [&](uint32_t packets) {
        for (uint32_t i = 0; i < packets; ++i, next += len) {
            ASSERT_EQ(put(next, len), 0u);
        }
        ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, UINT32_MAX, 1, nullptr, nullptr, nullptr, nullptr), 0);
    };
    // The model: the flight's packets and their marks, read from the queue before each call.
    auto expectedUnits = [&](const qbmSackRange_t& r) {
        uint32_t units = 0;
        uint32_t packets = m_q.inflightPackets;
        for (const qbmEntry_t* e = m_q.head; e != nullptr && packets > 0; e = e->next, --packets) {
            bool inside = static_cast<int32_t>(e->sequence - r.start) >= 0 &&
                          static_cast<int32_t>(e->sequence + e->length - r.end) <= 0;
            if (inside && !(e->flags & QBM_FLAG_SACKED)) {
                units += e->length;
            }
        }
        return units;
    };
    auto marked = [&] {
        std::vector<uint32_t> out;
        for (const qbmEntry_t* e = m_q.head; e != nullptr; e = e->next) {
            if (e->flags & QBM_FLAG_SACKED) {
                out.push_back(e->sequence);
            }
        }
        return out;
    };

    sendMore(40);
    std::mt19937 random(45);
    uint32_t acknowledged = 0;
    qbmSackRange_t block{0, 0};
    std::vector<uint32_t> model;
    for (int step = 0; step < 2000; ++step) {
        int action = static_cast<int>(random() % 10);
        if (action < 4 && block.end != 0) {
            // The block grows at its right edge, sometimes by less than a packet.
            block.end += static_cast<uint32_t>(random() % 250);
            block.end = std::min(block.end, next);
        } else if (action == 4 && block.end != 0) {
            // A packet sent again fills the hole below: the block grows at its left edge too.
            uint32_t grow = static_cast<uint32_t>(random() % 250);
            block.start = block.start - acknowledged > grow ? block.start - grow : acknowledged;
            block.end = std::min(next, block.end + static_cast<uint32_t>(random() % 150));
        } else if (action < 7) {
            // A new hole: a block that starts somewhere in the flight, on a packet or inside one.
            uint32_t start = acknowledged + static_cast<uint32_t>(random() % (next - acknowledged + 1));
            block = {start, std::min(next, start + static_cast<uint32_t>(random() % 400))};
        } else if (action == 7 && acknowledged + len <= next) {
            acknowledged += len * (1 + static_cast<uint32_t>(random() % 3));
            acknowledged = std::min(acknowledged, next);
            qbmDequeuePackets(m_ctx, &m_q, acknowledged);
            model.erase(std::remove_if(model.begin(), model.end(), [&](uint32_t s) { return s < acknowledged; }),
                        model.end());
            sendMore(1 + static_cast<uint32_t>(random() % 3));
            continue;
        } else if (action == 8 && random() % 4 == 0) {
            qbmClearAllSACKs(m_ctx, &m_q);
            model.clear();
            continue;
        } else if (action == 9 && random() % 8 == 0) {
            // Every packet goes back to the queued region and into flight again.
            qbmClearInflight(m_ctx, &m_q);
            ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, UINT32_MAX, 1, nullptr, nullptr, nullptr, nullptr), 0);
            continue;
        }
        if (block.end == 0) {
            continue;
        }
        uint32_t want = expectedUnits(block);
        ASSERT_EQ(qbmSACKPackets(m_ctx, &m_q, &block), want)
            << "step " << step << " range " << block.start << ".." << block.end;
        for (const qbmEntry_t* e = m_q.head; e != nullptr; e = e->next) {
            if (e->sequence >= block.start && e->sequence + e->length <= block.end &&
                std::find(model.begin(), model.end(), e->sequence) == model.end()) {
                model.push_back(e->sequence);
            }
        }
        std::sort(model.begin(), model.end());
        ASSERT_EQ(marked(), model) << "step " << step;
    }
}

TEST_F(EpQueueTest, TransmissionCountSaturates)
{
    fill(1);
    ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, 100, 0, nullptr, nullptr, nullptr, nullptr), 0);
    apu_t* u = nullptr;
    uint8_t count = 0;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(qbmFetchTransmitPacket(m_ctx, &m_q, &u, &count), 0);
        ASSERT_NE(u, nullptr);
        apuFree(u);
        ASSERT_EQ(qbmMarkRetransmit(m_ctx, &m_q, 0, 100, nullptr, nullptr, nullptr, nullptr), 0);
    }
    EXPECT_EQ(count, 255);
}

TEST_F(EpQueueTest, DequeueRemovesWhatTheAcknowledgementCovers)
{
    fill(3);
    ASSERT_EQ(put(400, 100), 0u);
    ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, 100, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(qbmDequeuePackets(m_ctx, &m_q, 150), 100u) << "an acknowledgement inside a packet keeps it";
    EXPECT_EQ(order().front().first, 100u);
    EXPECT_EQ(m_q.inflightPackets, 0u);
    EXPECT_EQ(qbmDequeuePackets(m_ctx, &m_q, 300), 200u) << "queued packets go too";
    EXPECT_EQ(m_q.transmit, nullptr);
    EXPECT_EQ(qbmDequeuePackets(m_ctx, &m_q, 500), 100u) << "an acknowledgement beyond the gap";
    EXPECT_EQ(m_q.expected, 500u);
    EXPECT_EQ(m_q.head, nullptr);
    EXPECT_EQ(m_q.reorder, nullptr);
    EXPECT_EQ(put(500, 100), 0u) << "in order again after the jump";
    EXPECT_EQ(m_q.queuedUnits, 100u);
}

TEST_F(EpQueueTest, ClearInflightReturnsPacketsToTheQueuedRegion)
{
    qbmClearInflight(m_ctx, &m_q);
    EXPECT_TRUE(m_log.contains("Called ClearInflight on empty queue."));
    fill(3);
    ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, 200, 0, nullptr, nullptr, nullptr, nullptr), 0);
    qbmClearInflight(m_ctx, &m_q);
    EXPECT_EQ(m_q.inflightUnits, 0u);
    EXPECT_EQ(m_q.queuedUnits, 300u);
    EXPECT_EQ(m_q.transmit, m_q.head);
    uint32_t units = 0;
    ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, 300, 0, &units, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(units, 300u);
}

TEST_F(EpQueueTest, FindDuplicateAcrossPackets)
{
    fill(2);
    ASSERT_EQ(put(300, 100), 0u);
    struct {
        uint32_t seq, len;
        bool covered;
    } cases[] = {{0, 100, true},    {50, 100, true},  {0, 200, true},
                 {150, 100, false}, {250, 50, false}, {300, 100, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.covered, qbmFindDuplicatePacket(m_ctx, &m_q, c.seq, c.len) != 0) << c.seq << "+" << c.len;
}

TEST_F(EpQueueTest, InsertionPastTheCapacityIsRefused)
{
    ASSERT_EQ(qbmSetCapacity(m_ctx, &m_q, 250), 0);
    EXPECT_EQ(put(0, 100), 0u);
    EXPECT_EQ(put(100, 100), 0u);
    EXPECT_EQ(put(200, 100), QBM_RESULT_REFUSED) << "350 units held would pass 250";
    EXPECT_EQ(m_q.queuedUnits, 200u);
    EXPECT_EQ(m_q.expected, 200u);
    EXPECT_EQ(put(100000, 10), QBM_RESULT_REFUSED) << "far beyond the gap";
    EXPECT_EQ(m_q.outOfOrderPackets, 0u);
    EXPECT_EQ(qbmDequeuePackets(m_ctx, &m_q, 200), 200u);
    EXPECT_EQ(put(200, 100), 0u) << "room again once acknowledged";
    EXPECT_EQ(put(300, 0), 1u) << "a packet of no sequence space would escape the bound";
}

TEST_F(EpQueueTest, OutOfMemoryLeavesTheQueueUnchanged)
{
    fill(1);
    apu_t* u = unit(100, 100);
    // Entries come from the pools while they run; stopped, the entry comes from the heap, whose
    // failure is simulated.
    ASSERT_EQ(noapiMempoolShutdown(), 0);
    auto* saved = boostrapped_osif.core_malloc;
    boostrapped_osif.core_malloc = [](size_t) -> void* { return nullptr; };
    uint32_t rc = qbmEnqueuePacket(m_ctx, &m_q, u, nullptr);
    boostrapped_osif.core_malloc = saved;
    ASSERT_EQ(noapiMempoolInitialize(), 0);
    EXPECT_EQ(rc, 2u);
    apuFree(u);
    EXPECT_EQ(m_q.queuedPackets, 1u);
    EXPECT_EQ(m_q.expected, 100u);
}

TEST_F(EpQueueTest, ArgumentErrorsAreLoggedAndChangeNothing)
{
    qbmQueue_t uninitialised{};
    apu_t* u = unit(0, 100);
    EXPECT_EQ(qbmEnqueuePacket(nullptr, &m_q, u, nullptr), 1u);
    EXPECT_TRUE(m_log.contains("dctxt NULL (qbmEnqueuePacket)"));
    EXPECT_EQ(qbmEnqueuePacket(m_ctx, nullptr, u, nullptr), 1u);
    EXPECT_TRUE(m_log.contains("qbmPtr NULL (qbmEnqueuePacket"));
    EXPECT_EQ(qbmEnqueuePacket(m_ctx, &uninitialised, u, nullptr), 1u);
    EXPECT_TRUE(m_log.contains("Uninitialized queue (qbmEnqueuePacket"));
    EXPECT_EQ(uninitialised.head, nullptr);
    EXPECT_EQ(qbmEnqueuePacket(m_ctx, &m_q, nullptr, nullptr), 1u);
    EXPECT_TRUE(m_log.contains("packetPtr NULL (qbmEnqueuePacket"));
    apu_t* bare = apuAlloc(0);
    EXPECT_EQ(qbmEnqueuePacket(m_ctx, &m_q, bare, nullptr), 1u) << "a unit without endpoint information";
    apuFree(bare);
    apuFree(u);
    EXPECT_EQ(qbmGetQueueInfo(m_ctx, &m_q, nullptr), 1);
    EXPECT_TRUE(m_log.contains("infoPtr NULL"));
    EXPECT_EQ(qbmSACKPackets(m_ctx, &m_q, nullptr), 0u);
    EXPECT_TRUE(m_log.contains("sackInfoPtr NULL"));
    EXPECT_EQ(qbmFetchTransmitPacket(m_ctx, &m_q, nullptr, nullptr), 1);
    EXPECT_TRUE(m_log.contains("packetPtrPtr NULL"));
    EXPECT_EQ(qbmDequeuePackets(m_ctx, &uninitialised, 100), 0u);
    qbmClearAllSACKs(m_ctx, nullptr);
    qbmResetEnqueuingHistory(m_ctx, nullptr);
    EXPECT_EQ(m_q.head, nullptr);
}

// The ingress use: segments arrive shuffled and duplicated; admitting and handing on whatever is in
// order yields every byte exactly once and in order, and nothing is left behind.
TEST_F(EpQueueTest, ShuffledDuplicatedArrivalsComeOutInOrder)
{
    for (unsigned seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        qbmDeleteQueue(m_ctx, &m_q);
        ASSERT_EQ(qbmCreateQueue(m_ctx, &m_q), 0);
        std::mt19937 rng(seed);
        std::vector<Seg> segs;
        uint32_t seq = 0xFFFF0000u; // across the wrap
        qbmResetEnqueuingHistory(m_ctx, &m_q);
        ASSERT_EQ(put(seq, 1), 0u);
        seq += 1;
        for (int i = 0; i < 400; ++i) {
            uint32_t len = 1 + rng() % 1400;
            segs.push_back({seq, len});
            seq += len;
        }
        std::vector<Seg> arrivals = segs;
        for (int i = 0; i < 100; ++i) {
            arrivals.push_back(segs[rng() % segs.size()]);
        }
        std::shuffle(arrivals.begin(), arrivals.end(), rng);
        uint32_t next = 0xFFFF0000u;
        size_t handed = 0;
        for (const Seg& s : arrivals) {
            uint32_t rc = put(s.seq, s.len);
            ASSERT_TRUE(rc == 0 || rc == QBM_RESULT_DUPLICATE || rc == QBM_RESULT_REPLACED) << rc;
            ASSERT_EQ(qbmAdmitInflight(m_ctx, &m_q, UINT32_MAX, 1, nullptr, nullptr, nullptr, nullptr), 0);
            apu_t* u = nullptr;
            while (qbmFetchTransmitPacketAndDequeue(m_ctx, &m_q, &u) == 0 && u != nullptr) {
                auto* i = reinterpret_cast<vessaep_info_t*>(apuGetAttribute(u, IPQ_ATTR_VESSAEP_INFO));
                ASSERT_EQ(i->sequence, next);
                next += i->dataLength;
                ++handed;
                apuFree(u);
            }
        }
        EXPECT_EQ(next, seq);
        EXPECT_EQ(handed, segs.size() + 1);
        EXPECT_EQ(m_q.head, nullptr);
    }
}

} // namespace
