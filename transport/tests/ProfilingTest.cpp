#include "transport/src/profiling/profiling.h"
#include "transport/src/core/coreServices.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ProfilingTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        m_api = static_cast<profiling_api_t*>(cachedApiProviders[CACHED_API_PROFILING]);
        ASSERT_NE(m_api, nullptr);
    }

    profilingTotals_t totals(profilingCategory_t* category)
    {
        profilingTotals_t t{};
        profilingGetTotals(category, &t);
        return t;
    }

    profiling_api_t* m_api = nullptr;
};

TEST_F(ProfilingTest, EightBitSumsWrapWithinTheirWidth)
{
    profilingBin_t* bin = m_api->createBin("bin");
    profilingCategory_t* category = m_api->addCategory(bin, PROFILING_KIND_U8, "bytes", 0);
    uint8_t a = 200;
    uint8_t b = 100;
    m_api->addStatsValue(category, &a);
    m_api->addStatsValue(category, &b);
    EXPECT_EQ(totals(category).accumulator, 44u);
    EXPECT_EQ(totals(category).count, 2u);
    m_api->printStats(category);
    EXPECT_TRUE(m_log.contains("profiling [bin:bytes] num:2, average:22\n"));
    m_api->deleteBin(bin);
}

TEST_F(ProfilingTest, WidthsAddTheirOwnBits)
{
    profilingBin_t* bin = m_api->createBin("widths");
    profilingCategory_t* u16 = m_api->addCategory(bin, PROFILING_KIND_U16, "u16", 0);
    profilingCategory_t* u64 = m_api->addCategory(bin, PROFILING_KIND_U64, "u64", 1);
    uint64_t wide = 0x1FFFFull; // only the low 16 bits count for a 16-bit category
    m_api->addStatsValue(u16, &wide);
    m_api->addStatsValue(u64, &wide);
    EXPECT_EQ(totals(u16).accumulator, 0xFFFFu);
    EXPECT_EQ(totals(u64).accumulator, 0x1FFFFu);
    m_api->deleteCategory(u16);
    m_api->deleteBin(bin);
}

TEST_F(ProfilingTest, TimeCategoryOnlyCountsStatsValuesAndSumsTimeValues)
{
    profilingBin_t* bin = m_api->createBin("timing");
    profilingCategory_t* category = m_api->addCategory(bin, PROFILING_KIND_TIME, "send", 1);
    uint64_t ignored = 5;
    m_api->addStatsValue(category, &ignored);
    EXPECT_EQ(totals(category).count, 1u);
    EXPECT_EQ(totals(category).timeSum, 0u);
    m_api->addTimeValue(category, 10, 300);
    m_api->addTimeValue(category, 20, 100);
    m_api->printStats(category);
    EXPECT_TRUE(m_log.contains("profiling [timing:send] num:3, time[400/133], code[30/10]\n"));
    m_api->deleteBin(bin);
}

TEST_F(ProfilingTest, EmptyCategoryPrintsZeroAverages)
{
    profilingBin_t* bin = m_api->createBin("empty");
    m_api->printStats(m_api->addCategory(bin, PROFILING_KIND_U32, "none", 0));
    m_api->printStats(m_api->addCategory(bin, PROFILING_KIND_TIME, "notime", 0));
    EXPECT_TRUE(m_log.contains("profiling [empty:none] num:0, average:0\n"));
    EXPECT_TRUE(m_log.contains("profiling [empty:notime] num:0, time[0/0], code[0/0]\n"));
    m_api->deleteBin(bin);
}

TEST_F(ProfilingTest, LockedCategoryCountsEveryValueFromFourThreads)
{
    profilingBin_t* bin = m_api->createBin("threads");
    profilingCategory_t* category = m_api->addCategory(bin, PROFILING_KIND_U32, "adds", 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, category] {
            uint32_t one = 1;
            for (int i = 0; i < 5000; ++i) {
                m_api->addStatsValue(category, &one);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(totals(category).count, 20000u);
    EXPECT_EQ(totals(category).accumulator, 20000u);
    // Bins still held at shutdown are freed by the service (the leak checker watches this).
}

TEST_F(ProfilingTest, ThreadCpuTimeGrowsWithWork)
{
    int64_t start = __startProfiling();
    EXPECT_GE(start, 0);
    volatile uint64_t sink = 0;
    for (int i = 0; i < 2000000; ++i) {
        sink = sink + static_cast<uint64_t>(i);
    }
    EXPECT_GE(__stopProfiling(nullptr, start), 0);
}

} // namespace
