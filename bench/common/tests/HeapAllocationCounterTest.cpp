/*
 * Checks how many heap allocations a counter reports between its construction and the reading of
 * allocations(). A table pairs small allocating calls with the exact count expected, and one
 * parameterized test runs them one by one on the calling thread. A separate test allocates from
 * four threads at once and checks a lower bound. Both skip when the counter is not available in
 * the build.
 */
#include "bench/common/HeapAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct AllocationCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    int expected;
    void (*run)();
};

// The pointer escapes through a volatile so the compiler keeps each call.
void* volatile g_sink;

const AllocationCase kCases[] = {
    {"malloc", 1,
     [] {
         g_sink = std::malloc(100);
         std::free(g_sink);
     }},
    {"calloc", 1,
     [] {
         g_sink = std::calloc(4, 25);
         std::free(g_sink);
     }},
    {"reallocOfNull", 1,
     [] {
         g_sink = std::realloc(nullptr, 64);
         std::free(g_sink);
     }},
    {"mallocThenRealloc", 2,
     [] {
         // Two are expected: the malloc of 16 bytes and the realloc that grows it to 4096.
         g_sink = std::realloc(std::malloc(16), 4096);
         std::free(g_sink);
     }},
    {"alignedAlloc", 1,
     [] {
         g_sink = std::aligned_alloc(64, 128);
         std::free(g_sink);
     }},
    {"posixMemalign", 1,
     [] {
         void* p = nullptr;
         (void)posix_memalign(&p, 64, 100);
         g_sink = p;
         std::free(p);
     }},
    {"operatorNew", 1,
     [] {
         // Only the vector object itself is allocated, since an empty vector holds no storage yet.
         auto p = std::make_unique<std::vector<int>>();
         g_sink = p.get();
     }},
    {"freeOnly", 0, [] { std::free(nullptr); }},
};

class HeapAllocationCounterTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(HeapAllocationCounterTest, CountsEachAllocationOnce)
{
    if (!Bench::HeapAllocationCounter::available()) {
        GTEST_SKIP() << "the sanitizer owns the heap in this build";
    }
    Bench::HeapAllocationCounter counter;
    GetParam().run();
    EXPECT_EQ(counter.allocations(), static_cast<std::uint64_t>(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Calls, HeapAllocationCounterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) { return info.param.name; });

TEST(HeapAllocationCounter, SeesAllocationsOfOtherThreads)
{
    if (!Bench::HeapAllocationCounter::available()) {
        GTEST_SKIP() << "the sanitizer owns the heap in this build";
    }
    constexpr int kPerThread = 1000;
    std::vector<void*> blocks[4];
    for (auto& b : blocks) {
        // Reserved before the counter exists, so the push_backs below never grow a vector and add
        // to the count.
        b.reserve(kPerThread);
    }
    Bench::HeapAllocationCounter counter;
    std::thread workers[4];
    for (int t = 0; t < 4; ++t) {
        workers[t] = std::thread([&blocks, t] {
            for (int i = 0; i < kPerThread; ++i) {
                blocks[t].push_back(std::malloc(32));
            }
        });
    }
    // Joining first makes the count final: at least 4 x 1000 = 4000.
    for (auto& w : workers) {
        w.join();
    }
    // Thread start-up may allocate too: at least every block is counted.
    EXPECT_GE(counter.allocations(), 4u * kPerThread);
    for (auto& b : blocks) {
        for (void* p : b) {
            std::free(p);
        }
    }
}

} // namespace
