/*
 * Drives the logging provider through the function table that init_log_api_provider fills, logs
 * with logApiPrintf, and checks the lines a LogCapture collected. A message gets through only if
 * its category is enabled, its level does not exceed the category's, and any message budget is not
 * used up. The table and logApiPrintf work on the same category state, so settings made through
 * one show in the output of the other. Fixture tests set the provider up and take it down around
 * each test; the last two tests manage without the fixture, one with no provider at all and one
 * with the configurator on top.
 */
#include "transport/src/log/logApi.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logConfigurator.h"
#include "transport/src/os/osif.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using VessaTesting::LogCapture;

class LogApiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(init_log_api_provider(&m_api), 0); }
    void TearDown() override { uninit_log_api_provider(&m_api); }

    log_api_t m_api{};
    LogCapture m_log;
};

TEST_F(LogApiTest, LineCarriesTimeLevelLetterAndCategoryName)
{
    m_api.setCategoryName(33, "SAMPLE");
    m_api.setCategoryLevel(33, 5);
    m_api.setCategoryEnabled(33, 1);
    logApiPrintf(33, 3, "value %d\n", 7);
    // Clearing the name does not disable the category; its lines then carry the number instead, as
    // in "cat. 33".
    m_api.setCategoryName(33, nullptr);
    logApiPrintf(33, 5, "unnamed\n");
    auto lines = m_log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // regex_match has to cover the whole line, so text before the date or after the newline would
    // fail. Level 3 prints as W, and level 5 below as D.
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} W \[SAMPLE\]: value 7\n)")))
        << lines[0];
    EXPECT_NE(lines[1].find("D [cat. 33]: unnamed\n"), std::string::npos) << lines[1];
}

TEST_F(LogApiTest, MessagesAboveTheLevelOrOfDisabledCategoriesAreDropped)
{
    m_api.setCategoryName(40, "LEVELS");
    m_api.setCategoryLevel(40, 3);
    EXPECT_EQ(m_api.isLogAllowed(40, 3), nullptr) << "not enabled yet";
    m_api.setCategoryEnabled(40, 1);
    // The limit is inclusive: at category level 3, a level 3 message is allowed and a level 4
    // message is not. A non-null result means allowed.
    EXPECT_NE(m_api.isLogAllowed(40, 3), nullptr);
    EXPECT_EQ(m_api.isLogAllowed(40, 4), nullptr);
    EXPECT_EQ(m_api.isLogAllowed(41, 0), nullptr) << "never registered";
    EXPECT_EQ(m_api.isLogAllowed(5000, 0), nullptr) << "no record";
}

TEST_F(LogApiTest, BudgetOfThreeWritesThreeMessages)
{
    m_api.setCategoryName(12, "BUDGET");
    m_api.setCategoryLevel(12, 4);
    m_api.setCategoryEnabled(12, 1);
    // Messages 0, 1 and 2 use up the budget, so the fourth, "message 3", is dropped. Setting the
    // limit to 0 below lifts it rather than blocking everything.
    m_api.setCategoryRatelimit(12, 3);
    for (int i = 0; i < 4; ++i) {
        logApiPrintf(12, 4, "message %d\n", i);
    }
    EXPECT_EQ(m_log.count("[BUDGET]"), 3u);
    EXPECT_FALSE(m_log.contains("message 3"));
    m_api.setCategoryRatelimit(12, 0);
    logApiPrintf(12, 4, "unlimited again\n");
    EXPECT_TRUE(m_log.contains("unlimited again"));
}

TEST_F(LogApiTest, GlobalLevelLeavesExemptCategoriesAlone)
{
    m_api.setCategoryName(20, "FOLLOW");
    m_api.setCategoryLevel(20, 5);
    m_api.setCategoryEnabled(20, 1);
    m_api.setCategoryName(21, "EXEMPT");
    m_api.setCategoryLevel(21, 5);
    m_api.setCategoryEnabled(21, 1);
    m_api.setCategoryIgnoreGlobal(21, 1);
    // Setting the global level overwrites the level of each category that is not exempt: 20 drops
    // from 5 to 2, while 21 keeps 5.
    m_api.setGlobalLevel(2);
    EXPECT_EQ(m_api.getCategoryLevel(20), 2);
    EXPECT_EQ(m_api.getCategoryLevel(21), 5);
    EXPECT_EQ(m_api.getGlobalLevel(), 2);
    EXPECT_EQ(m_api.isCategoryIgnoreGlobal(21), 1);
}

TEST_F(LogApiTest, LongMessageIsCutToOneLineOfTheLimit)
{
    // Category 0 is logged to without any setup, so the provider itself must have it enabled. The
    // text has no newline, yet the cut line must end in one within the limit.
    logApiPrintf(0, 0, "%s", std::string(300, 'x').c_str());
    auto lines = m_log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(LOG_LINE_BYTES - 1));
    EXPECT_EQ(lines[0].back(), '\n');
}

TEST_F(LogApiTest, CategoriesAbove63AreCreatedOnFirstUse)
{
    EXPECT_EQ(m_api.getCategoryName(70), nullptr);
    m_api.setCategoryName(70, "SEVENTY");
    m_api.setCategoryEnabled(70, 1);
    m_api.setCategoryLevel(70, 4);
    logApiPrintf(70, 4, "hi\n");
    EXPECT_TRUE(m_log.contains("I [SEVENTY]: hi"));
    EXPECT_STREQ(m_api.getCategoryName(70), "SEVENTY");
    // Category 71 was never configured, so it reports the global level and counts as disabled.
    EXPECT_EQ(m_api.getCategoryLevel(71), m_api.getGlobalLevel());
    EXPECT_EQ(m_api.isCategoryEnabled(71), 0);
}

// Every line written while the configuration changes under the loggers is whole: one of the
// names its category had, the level letter of its message, its own text. The configuration left
// at the end is the one in force.
TEST_F(LogApiTest, ConfigurationChangesWhileOtherThreadsLog)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes, and goes out
        // of scope, while the threads run.
        loggers.emplace_back([&stop, t] {
            while (!stop.load()) {
                // Ids 1, 2 and 100 are shared by all four threads, and 64 + t belongs to one. The
                // configuring loop touches 64 to 71, but only 64 to 67 ever log, hence 6[4-7] in
                // the pattern below.
                for (unsigned long long id : {1ull, 2ull, 64ull + static_cast<unsigned long long>(t), 100ull}) {
                    logApiPrintf(id, 3, "thread %d\n", t);
                }
            }
        });
    }
    static const char* const names[] = {"ONE", "TWO", nullptr};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int round = 0;
    // At least 2000 rounds, and on until some lines got through, however the threads were scheduled.
    while (round < 2000 || (m_log.lines().empty() && std::chrono::steady_clock::now() < deadline)) {
        for (int step = 0; step < 100; ++step, ++round) {
            for (unsigned long long id : {1ull, 2ull, 64ull + static_cast<unsigned long long>(round % 8), 100ull}) {
                // The differing moduli mix the settings. Round 9, for example, gives name ONE,
                // level 3, enabled and a budget of one, and then moves the global level to 4, so a
                // level 3 line can pass.
                m_api.setCategoryName(id, names[round % 3]);
                m_api.setCategoryLevel(id, round % 6);
                m_api.setCategoryEnabled(id, round % 2);
                m_api.setCategoryRatelimit(id, static_cast<uint64_t>(round % 4));
            }
            m_api.setGlobalLevel(round % 5);
        }
    }
    // The loggers are joined before the lines are read, so the captured set is final and none of
    // their output can land after the clear() further down.
    stop = true;
    for (auto& t : loggers) {
        t.join();
    }
    const std::vector<std::string> lines = m_log.lines();
    ASSERT_FALSE(lines.empty()) << "no line got through in " << round << " rounds";
    const std::regex whole(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} W \[(ONE|TWO|cat\. (1|2|6[4-7]|100))\]: thread [0-3]\n)");
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }

    // The global level goes first because it would overwrite the level 3 given to category 1 next.
    // The budget is reset too, since the last round may have left one in force.
    m_api.setGlobalLevel(5);
    m_api.setCategoryName(1, "ONE");
    m_api.setCategoryLevel(1, 3);
    m_api.setCategoryEnabled(1, 1);
    m_api.setCategoryRatelimit(1, 0);
    m_api.setCategoryEnabled(2, 0);
    m_log.clear();
    logApiPrintf(1, 3, "after\n");
    logApiPrintf(1, 4, "too detailed\n");
    logApiPrintf(2, 3, "disabled\n");
    const std::vector<std::string> after = m_log.lines();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].find("W [ONE]: after\n"), std::string::npos) << after[0];
}

TEST_F(LogApiTest, ThreadsLogTheirStartAndEnd)
{
    logThreadStart("Timer");
    // A null thread name must print as empty quotes. The checks stop at "(0x" because the value
    // after it varies.
    logThreadEnd(nullptr);
    EXPECT_TRUE(m_log.contains("A [global]: Thread start: 'Timer' (0x"));
    EXPECT_TRUE(m_log.contains("A [global]: Thread end: '' (0x"));
}

// Uses no fixture, so no provider is installed here; this relies on each earlier test having taken
// its own down.
TEST(LogApiWithoutProvider, LoggingDoesNothing)
{
    LogCapture log;
    logApiPrintf(0, 0, "nobody listens\n");
    EXPECT_TRUE(log.lines().empty());
}

TEST(LogConfigurator, SetsDefaultLevelsAndSilencesTheRest)
{
    LogCapture capture;
    log_api_t api{};
    ASSERT_EQ(init_log_api_provider(&api), 0);
    // Both categories are set more permissively than the configurator leaves them, so the checks
    // show it replaces existing settings: 15 goes from level 5 to 4, and 5 ends up refusing even
    // level 0.
    api.setCategoryName(15, " stats");
    api.setCategoryLevel(15, 5);
    api.setCategoryEnabled(15, 1);
    api.setCategoryIgnoreGlobal(15, 1);
    api.setCategoryName(5, "  CORE");
    api.setCategoryLevel(5, 4);
    api.setCategoryEnabled(5, 1);

    module_api_t module{"log_configurator"};
    ASSERT_EQ(init_log_configurator(&module), 0);
    EXPECT_EQ(api.isLogAllowed(15, 5), nullptr);
    EXPECT_NE(api.isLogAllowed(15, 4), nullptr);
    EXPECT_EQ(api.isLogAllowed(5, 0), nullptr) << "category 5 follows the global level -1";
    EXPECT_EQ(api.getCategoryLevel(0), 4);
    EXPECT_EQ(api.isCategoryEnabled(19), 1);
    EXPECT_EQ(api.getCategoryLevel(20), 4);
    // Taken down in the reverse order of setup, the configurator before the provider it
    // configured.
    EXPECT_EQ(uninit_log_configurator(&module), 0);
    uninit_log_api_provider(&api);
}

} // namespace
