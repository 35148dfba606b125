/*
 * Races eight threads for the first Instance() call, counts constructor runs in g_made, then
 * checks that destroy() lets the next call build a new object. The exact counts 1 and 2 hold only
 * if nothing else in the process has made a Counted.
 */
#include "utilities/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_made{0};

struct Counted {
    Counted() { ++g_made; }
    int value = 7;
};

} // namespace

TEST(Singleton, ConcurrentFirstCallersShareOneInstanceAndDestroyStartsAfresh)
{
    using S = Utilities::Singleton<Counted>;
    EXPECT_EQ(S::peek(), nullptr);
    // Holds the threads back until all have been started, so that their first calls overlap.
    std::atomic<bool> go{false};
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            seen[i] = S::Instance();
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(g_made.load(), 1);
    for (Counted* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
    EXPECT_EQ(S::peek(), seen[0]);
    EXPECT_EQ(S::Instance()->value, 7);

    S::destroy();
    EXPECT_EQ(S::peek(), nullptr);
    EXPECT_NE(S::Instance(), nullptr);
    EXPECT_EQ(g_made.load(), 2);
    S::destroy();
}
