/*
 * Exercises the block pools: noapiMempoolGet picks a pool by requested size or by explicit id,
 * noapiMempoolPut gives the block back, and mempoolGetCounters shows what happened in between. A
 * block needs room for the requested size plus a 24-byte header, and the pool number is the bit
 * length of that sum. Single-threaded tests check sizes, reuse order, clearing and refusals. The
 * threaded ones check that blocks are never shared, that they move from one thread to another, and
 * that the counters still balance.
 */
#include "transport/src/mempool/mempool.h"
#include "transport/src/core/coreServices.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// Tests compare absolute counter values, so each needs pools whose figures start at zero, without
// blocks cached by an earlier test.
class MempoolTest : public VessaTesting::TransportTest {};

mempoolCounters_t countersOf(uint32_t pool)
{
    // Zeroed first, so a failed query is reported and yields zeros rather than garbage. EXPECT is
    // used because ASSERT cannot return from a function with a result.
    mempoolCounters_t c{};
    EXPECT_EQ(mempoolGetCounters(pool, &c), 0);
    return c;
}

struct SizeCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    size_t size;
    // The expected pool, or -1 when no pool may serve the size.
    int pool;
};

// Test names carry the case name; the listing shows nothing more.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MempoolSizeTest : public ::testing::TestWithParam<SizeCase> {};

// With the 24-byte header, 7 gives 31, which has five bits and so pool 5; 8 gives 32, six bits and
// pool 6. In the same way 1000 gives 1024, eleven bits and pool 11.
TEST_P(MempoolSizeTest, PoolIsTheBitLengthOfSizePlusHeader)
{
    EXPECT_EQ(mempoolIndexForSize(GetParam().size), GetParam().pool);
}

// The cases sit on both sides of the boundaries. The largest size served sums to 2^30 - 1, which
// has 30 bits; one byte more is refused. SIZE_MAX - 23 plus 24 wraps to 0 and SIZE_MAX wraps to
// 23, so an unchecked sum would pass for a tiny request.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MempoolSizeTest,
    ::testing::Values(SizeCase{"zero", 0, 5}, SizeCase{"one", 1, 5}, SizeCase{"seven", 7, 5}, SizeCase{"eight", 8, 6},
                      SizeCase{"thirtyNine", 39, 6}, SizeCase{"forty", 40, 7}, SizeCase{"thousand", 1000, 11},
                      SizeCase{"twoThousand24", 2024, 12}, SizeCase{"largestServed", (size_t{1} << 30) - 25, 30},
                      SizeCase{"firstRefused", (size_t{1} << 30) - 24, -1}, SizeCase{"sizeMax", SIZE_MAX, -1},
                      SizeCase{"sizeMaxMinusHeader", SIZE_MAX - 23, -1}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(MempoolTest, ReleasedBlockComesBackFromItsPool)
{
    void* first = noapiMempoolGet(MEMPOOL_BY_SIZE, 8, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(noapiMempoolPut(first), 1);
    void* second = noapiMempoolGet(MEMPOOL_BY_SIZE, 8, 0);
    // Getting the same address back proves reuse, not merely a successful allocation.
    EXPECT_EQ(second, first);
    mempoolCounters_t c = countersOf(6);
    EXPECT_EQ(c.blockSize, 64u);
    // The first get found the pool empty, so two attempts make one hit. The second block is
    // released only after this snapshot, which is why stores is still 1.
    EXPECT_EQ(c.getAttempts, 2u);
    EXPECT_EQ(c.getHits, 1u);
    EXPECT_EQ(c.stores, 1u);
    noapiMempoolPut(second);
}

TEST_F(MempoolTest, ThousandBytesComeFromThe2048BytePool)
{
    void* block = noapiMempoolGet(MEMPOOL_BY_SIZE, 1000, 1);
    ASSERT_NE(block, nullptr);
    // Writes every requested byte, so a block that is too small has a chance to show up here.
    std::memset(block, 0xAB, 1000);
    EXPECT_EQ(countersOf(11).getAttempts, 1u);
    EXPECT_EQ(countersOf(11).blockSize, 2048u);
    noapiMempoolPut(block);
}

TEST_F(MempoolTest, BlocksReturnLastInFirstOut)
{
    void* a = noapiMempoolGet(MEMPOOL_BY_SIZE, 100, 0);
    void* b = noapiMempoolGet(MEMPOOL_BY_SIZE, 100, 0);
    noapiMempoolPut(a);
    noapiMempoolPut(b);
    // b was released last, so it comes back first.
    EXPECT_EQ(noapiMempoolGet(MEMPOOL_BY_SIZE, 100, 0), b);
    EXPECT_EQ(noapiMempoolGet(MEMPOOL_BY_SIZE, 100, 0), a);
    noapiMempoolPut(a);
    noapiMempoolPut(b);
}

TEST_F(MempoolTest, ReusedBlockIsClearedOnRequest)
{
    auto* block = static_cast<unsigned char*>(noapiMempoolGet(MEMPOOL_BY_SIZE, 32, 1));
    // Dirties the block so that leftover bytes would show. The next get of this size on the same
    // thread returns this block, and its last argument of 1 asks for it cleared.
    std::memset(block, 0xFF, 32);
    noapiMempoolPut(block);
    block = static_cast<unsigned char*>(noapiMempoolGet(MEMPOOL_BY_SIZE, 32, 1));
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(block[i], 0) << i;
    }
    noapiMempoolPut(block);
}

TEST_F(MempoolTest, RequestsNoPoolServesAreRefusedNotCrashed)
{
    // Adding the header wraps these sums round to small numbers: 23 here and 13 on the next line.
    // They must be refused, not served from a small pool.
    EXPECT_EQ(noapiMempoolGet(MEMPOOL_BY_SIZE, SIZE_MAX, 0), nullptr);
    EXPECT_EQ(noapiMempoolGet(MEMPOOL_BY_SIZE, SIZE_MAX - 10, 1), nullptr);
    EXPECT_EQ(noapiMempoolGet(MEMPOOL_BY_SIZE, size_t{1} << 30, 0), nullptr);
    EXPECT_EQ(noapiMempoolGet(6, 41, 0), nullptr) << "pool 6 holds 40 bytes";
    EXPECT_EQ(noapiMempoolGet(0, 0, 0), nullptr);
    EXPECT_EQ(noapiMempoolGet(31, 8, 0), nullptr);
    EXPECT_EQ(noapiMempoolGet(200, 8, 0), nullptr);
    // A 64-byte block less the 24-byte header leaves exactly 40, so this is the largest request
    // pool 6 accepts; 41 was refused above.
    void* fits = noapiMempoolGet(6, 40, 0);
    EXPECT_NE(fits, nullptr);
    noapiMempoolPut(fits);
    // Releasing null is harmless and reports the same 1 as a real release.
    EXPECT_EQ(noapiMempoolPut(nullptr), 1);
}

TEST_F(MempoolTest, ProviderServesBySizeAndIdAndPrintsStatus)
{
    auto* api = static_cast<mempool_api_t*>(cachedApiProviders[CACHED_API_MEMPOOL]);
    ASSERT_NE(api, nullptr);
    void* a = api->mempoolGetBySize(10, 1);
    // By size, 200 + 24 = 224 would go to pool 8, so the count on pool 9 below proves that the id
    // decided.
    void* b = api->mempoolGetById(9, 200, 0);
    // The by-id entry refuses the by-size marker, although noapiMempoolGet accepts it.
    EXPECT_EQ(api->mempoolGetById(MEMPOOL_BY_SIZE, 8, 0), nullptr);
    EXPECT_EQ(api->mempoolPut(a), 1);
    EXPECT_EQ(api->mempoolPut(b), 1);
    openCategory(1);
    api->mempoolPrintStatus();
    EXPECT_TRUE(m_log.contains("pool #6 [up to 0x40] get attempts 1, get hits 0, stores 1, cached:"));
    EXPECT_TRUE(m_log.contains("pool #9 [up to 0x200] get attempts 1"));
    // The cached block is listed with the 200 bytes last requested, not with its pool's size of
    // 512.
    EXPECT_TRUE(m_log.contains("\tobject #0: 200 bytes @"));
}

TEST_F(MempoolTest, EightThreadsChurnWithoutLosingOrSharingBlocks)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Seeded with the thread number, so each thread repeats the same sequence of sizes and
            // choices on every run.
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<std::pair<unsigned char*, size_t>> held;
            for (int round = 0; round < kRounds; ++round) {
                // A thread holds at most 16 blocks, and below that it takes one about two times in
                // three. An empty list always takes, which keeps the modulo by held.size() below
                // from dividing by zero.
                if (held.size() < 16 && (random() % 3 != 0 || held.empty())) {
                    size_t size = 1 + random() % 3000;
                    auto* block = static_cast<unsigned char*>(noapiMempoolGet(MEMPOOL_BY_SIZE, size, 0));
                    ASSERT_NE(block, nullptr);
                    // The fill marks the block as this thread's own. If another thread had been
                    // given the same memory, its different number would show up in the check
                    // before release.
                    std::memset(block, t, size);
                    held.emplace_back(block, size);
                } else {
                    size_t pick = random() % held.size();
                    // Copies the pair, so pointer and size stay valid after the erase.
                    auto [block, size] = held[pick];
                    // Samples every 97th byte to keep the check cheap; a 3000-byte block gets 31
                    // probes.
                    for (size_t i = 0; i < size; i += 97) {
                        ASSERT_EQ(block[i], static_cast<unsigned char>(t)) << "another thread wrote into my block";
                    }
                    noapiMempoolPut(block);
                    held.erase(held.begin() + static_cast<long>(pick));
                }
            }
            for (auto& [block, size] : held) {
                noapiMempoolPut(block);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    uint64_t attempts = 0;
    uint64_t stores = 0;
    // Sizes from 1 to 3000 fall into pools 5 to 12, so the totals are summed over all pools.
    for (uint32_t pool = 0; pool < MEMPOOL_COUNT; ++pool) {
        attempts += countersOf(pool).getAttempts;
        stores += countersOf(pool).stores;
    }
    EXPECT_EQ(attempts, stores) << "every block handed out came back";
}

// Released blocks are kept per thread; when a thread ends, its blocks serve the others, and its
// counts stay in the pool's figures.
TEST_F(MempoolTest, BlocksOfAThreadThatEndsServeOtherThreads)
{
    constexpr int kBlocks = 100; // beyond what one thread keeps, so some travel while it runs
    std::vector<void*> released;
    // Joined at once, so the thread has ended before its blocks and counters are looked at.
    std::thread([&released] {
        std::vector<void*> held;
        for (int i = 0; i < kBlocks; ++i) {
            held.push_back(noapiMempoolGet(MEMPOOL_BY_SIZE, 1000, 0));
        }
        for (void* block : held) {
            noapiMempoolPut(block);
        }
        released = held;
    }).join();
    mempoolCounters_t c = countersOf(11);
    EXPECT_EQ(c.getAttempts, uint64_t{kBlocks});
    EXPECT_EQ(c.stores, uint64_t{kBlocks});
    EXPECT_EQ(c.cached, uint64_t{kBlocks}) << "every block released is held for reuse";
    std::vector<void*> again;
    for (int i = 0; i < kBlocks; ++i) {
        again.push_back(noapiMempoolGet(MEMPOOL_BY_SIZE, 1000, 0));
        EXPECT_NE(std::find(released.begin(), released.end(), again.back()), released.end())
            << "block " << i << " is new";
    }
    // The first thread took all its blocks before releasing any, so its 100 gets all missed. These
    // hits therefore belong to the second pass alone.
    EXPECT_EQ(countersOf(11).getHits, uint64_t{kBlocks});
    for (void* block : again) {
        noapiMempoolPut(block);
    }
}

// The transport's pattern: one thread takes every block, another releases it, so blocks travel
// between the threads' caches through the shared list in batches. No block is out twice at once,
// every block made is held for reuse, and after the first round the blocks are reused: only what
// the two threads' own caches keep back is made again.
TEST_F(MempoolTest, BlocksOneThreadReleasesServeAnotherThatTakesThem)
{
    constexpr int kRounds = 20;
    constexpr int kPerRound = 300; // many batches of the 2048-byte pool's cache
    std::mutex lock;
    std::condition_variable changed;
    std::deque<void*> handed;
    size_t released = 0;
    bool producerDone = false;
    std::thread releaser([&] {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock);
            // Blocks still waiting are handled even after producerDone is set; the thread returns
            // only when nothing is left.
            changed.wait(hold, [&] { return !handed.empty() || producerDone; });
            if (handed.empty()) {
                return;
            }
            std::deque<void*> batch;
            // Takes the whole queue under the lock and releases the blocks outside it, so the pool
            // is not exercised under the test's own mutex.
            batch.swap(handed);
            hold.unlock();
            for (void* block : batch) {
                noapiMempoolPut(block);
            }
            {
                std::lock_guard<std::mutex> count(lock);
                // Raised only after the blocks are back in the pool, so a producer that sees the
                // total can rely on all of them having been released.
                released += batch.size();
            }
            changed.notify_all();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        // Starts empty each round because the previous round's blocks have all been released. A
        // repeated address within one round means a block was handed out twice.
        std::set<void*> out;
        for (int i = 0; i < kPerRound; ++i) {
            void* block = noapiMempoolGet(MEMPOOL_BY_SIZE, 1000, 0);
            ASSERT_NE(block, nullptr);
            ASSERT_TRUE(out.insert(block).second) << "round " << round << ": block " << i << " is out twice";
            std::memset(block, round, 1000);
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            handed.insert(handed.end(), out.begin(), out.end());
        }
        changed.notify_all();
        // The next round starts once every block of this one is back.
        std::unique_lock<std::mutex> hold(lock);
        // The total is cumulative: round 0 waits for 300, round 19 for 6000.
        changed.wait(hold, [&] { return released == static_cast<size_t>(round + 1) * kPerRound; });
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the mutex, so the releaser cannot miss it between testing its condition and
        // going to sleep.
        producerDone = true;
    }
    changed.notify_all();
    releaser.join();
    mempoolCounters_t c = countersOf(11);
    EXPECT_EQ(c.getAttempts, uint64_t{kRounds * kPerRound});
    EXPECT_EQ(c.stores, uint64_t{kRounds * kPerRound});
    // A get that is not a hit had to make a new block. The first round holds 300 at once, so at
    // least that many are made; the upper bound allows 32 more per thread, 364 in all for 6000
    // gets.
    const uint64_t made = c.getAttempts - c.getHits;
    EXPECT_GE(made, uint64_t{kPerRound});
    EXPECT_LE(made, uint64_t{kPerRound + 2 * 32}) << "blocks released on one thread serve the other";
    EXPECT_EQ(c.cached, made) << "every block made is held for reuse";
}

} // namespace
