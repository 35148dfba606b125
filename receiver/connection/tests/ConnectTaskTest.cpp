// The connect steps as the log and the statistics show them: prefixes, timings, tracker names,
// failures and the silence below INFO.
#include "receiver/connection/ConnectTask.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/DataTrackerHelper.h"
#include "utilities/Statistics/ValueTracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

namespace {

using Utilities::Testing::LogCapture;
namespace Log = Utilities::Log;

// The part of a logged line from its level word on, without the line feed.
std::string body(std::string line)
{
    // The level words are tried in this order and the first one found wins; the text before it is
    // cut off. INFO and WARN are padded to five characters, hence the two spaces before their
    // dash. A line with none of these words stays whole.
    for (const char* word : {"FATAL - ", "ERROR - ", "WARN  - ", "INFO  - ", "DEBUG - "}) {
        const std::size_t at = line.find(word);
        if (at != std::string::npos) {
            line.erase(0, at);
            break;
        }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

std::vector<std::string> bodies(const LogCapture& capture)
{
    std::vector<std::string> all;
    for (const std::string& line : capture.lines()) {
        all.push_back(body(line));
    }
    return all;
}

// Reads the duration that closes a line, so "... Finished [30.4ms]" gives 30.4. The pattern is
// anchored at the end and so needs the line without its line feed, as body leaves it. A line
// without a duration records a failure and yields -1, which no lower bound of 30 accepts, but the
// test goes on.
double millisecondsIn(const std::string& line)
{
    static const std::regex postfix(R"(\[([0-9.e+-]+)ms\]$)");
    std::smatch match;
    if (!std::regex_search(line, match, postfix)) {
        ADD_FAILURE() << "no duration in: " << line;
        return -1;
    }
    return std::stod(match[1].str());
}

std::shared_ptr<ConnectTask> makeTask(const std::string& name, ConnectTask::Function perform,
                                      ConnectTask::Function undo = nullptr)
{
    return std::make_shared<ConnectTask>(name, std::move(perform), std::move(undo));
}

struct PrefixCase {
    const char* name;
    bool reconnecting;
    bool undo;
    const char* prefix;
};

class ConnectTaskPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ConnectTaskPrefixTest, StartedAndFinishedLinesCarryThePrefixAndADuration)
{
    const PrefixCase& c = GetParam();
    std::vector<bool> flags;
    auto task = makeTask(
        "Initialize Network", [&](bool r) { flags.push_back(r); }, [&](bool r) { flags.push_back(r); });
    LogCapture capture(Log::INFO);
    c.undo ? task->undo(c.reconnecting) : task->perform(c.reconnecting);

    // Both functions write to the same vector, so a single entry equal to the given flag shows
    // that exactly one of them ran and got the flag unchanged. Which direction ran shows in the
    // prefix.
    EXPECT_EQ(flags, std::vector<bool>{c.reconnecting});
    const auto lines = bodies(capture);
    ASSERT_EQ(lines.size(), 2u);
    // The backslash before the prefix escapes only its opening bracket, which would otherwise
    // start a character class; the closing bracket is then an ordinary character.
    const std::regex started(std::string("^INFO  - \\") + c.prefix + " Initialize Network Started \\[[0-9.e+-]+ms\\]$");
    const std::regex finished(std::string("^INFO  - \\") + c.prefix +
                              " Initialize Network Finished \\[[0-9.e+-]+ms\\]$");
    EXPECT_TRUE(std::regex_match(lines[0], started)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], finished)) << lines[1];
}

// The reconnecting flag changes the prefix of a perform only: both undo rows expect "[Disconnect
// Task]".
INSTANTIATE_TEST_SUITE_P(Directions, ConnectTaskPrefixTest,
                         ::testing::Values(PrefixCase{"Connect", false, false, "[Connect Task]"},
                                           PrefixCase{"Reconnect", true, false, "[Reconnect Task]"},
                                           PrefixCase{"DisconnectAfterConnect", false, true, "[Disconnect Task]"},
                                           PrefixCase{"DisconnectAfterReconnect", true, true, "[Disconnect Task]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectTaskTest, FinishedShowsTheStepsDurationAndStartedTheTimeSinceTheLastStart)
{
    const auto step = std::chrono::milliseconds(30);
    auto task = makeTask(
        "Slow Step", [&](bool) { std::this_thread::sleep_for(step); },
        [&](bool) { std::this_thread::sleep_for(step); });
    LogCapture capture(Log::INFO);
    task->perform(false);
    task->undo(false);
    const auto lines = bodies(capture);
    ASSERT_EQ(lines.size(), 4u);
    // Finished: at least the step's own sleep. The undo's Started: measured from the perform's
    // start, so it spans the whole perform.
    EXPECT_GE(millisecondsIn(lines[1]), 30.0);
    EXPECT_GE(millisecondsIn(lines[2]), 30.0);
    EXPECT_GE(millisecondsIn(lines[3]), 30.0);
    // The first Started has no earlier start to be measured from, so its figure must stay below
    // that of the undo's Started, which includes a sleep of 30 ms.
    EXPECT_LT(millisecondsIn(lines[0]), millisecondsIn(lines[2]));
}

TEST(ConnectTaskTest, AFailedPerformIsLoggedAtInfoAndRethrownUnchangedWithoutFinished)
{
    auto task = makeTask("Authenticate", [](bool) { throw Utilities::Exception("Authentication failed."); });
    LogCapture capture(Log::INFO);
    try {
        task->perform(false);
        FAIL() << "no exception";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Authentication failed.");
    }
    const auto lines = bodies(capture);
    // Started and the failure account for both lines, so a Finished written after the error would
    // break this count.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Started"), std::string::npos);
    EXPECT_TRUE(std::regex_match(
        lines[1],
        std::regex(
            R"(^INFO  - \[Connect Task\] Authenticate failed with error: Authentication failed\. \[[0-9.e+-]+ms\]$)")))
        << lines[1];
}

TEST(ConnectTaskTest, AFailedUndoIsLoggedAtInfoAndNotBelowIt)
{
    auto task = makeTask(
        "Stop Monitor", [](bool) {}, [](bool) { throw std::runtime_error("monitor gone"); });
    LogCapture capture(Log::INFO);
    EXPECT_THROW(task->undo(true), std::runtime_error);
    const auto lines = bodies(capture);
    ASSERT_EQ(lines.size(), 2u);
    // A backward search from position 0 can match only at the very start, so this compares a
    // prefix and leaves the duration after the bracket open.
    EXPECT_EQ(lines[1].rfind("INFO  - [Disconnect Task] Stop Monitor failed with error: monitor gone [", 0), 0u)
        << lines[1];

    // Below INFO neither the undo's nor the perform's failure is written.
    capture.clear();
    // The level is raised on the global logger while the capture stays in place, so the cleared
    // capture shows whether anything more is written. The exceptions must reach the caller at this
    // level too.
    g_logger.setLevel(Log::WARN);
    EXPECT_THROW(task->undo(true), std::runtime_error);
    auto failing = makeTask("Authenticate", [](bool) { throw Utilities::Exception("Authentication failed."); });
    EXPECT_THROW(failing->perform(false), Utilities::Exception);
    EXPECT_TRUE(capture.lines().empty());
}

// A null function is accepted when the task is made and fails only when it is performed.
// std::bad_function_call derives from std::exception, so it is logged like another failed step
// before it goes on to the caller.
TEST(ConnectTaskTest, AnEmptyPerformFunctionFailsTheStepAsBadFunctionCall)
{
    auto task = makeTask("Nothing", nullptr);
    LogCapture capture(Log::INFO);
    EXPECT_THROW(task->perform(false), std::bad_function_call);
    EXPECT_EQ(capture.linesWith("failed with error: ").size(), 1u);
}

// An int does not derive from std::exception, so the caller gets it as thrown while the log holds
// no failure line for the step.
TEST(ConnectTaskTest, ExceptionsOutsideTheStandardFamilyPassWithoutAFailedLine)
{
    auto task = makeTask("Odd", [](bool) { throw 7; });
    LogCapture capture(Log::INFO);
    EXPECT_THROW(task->perform(false), int);
    EXPECT_TRUE(capture.linesWith("failed").empty());
}

TEST(ConnectTaskTest, WithoutAnUndoFunctionUndoIsSilent)
{
    int performed = 0;
    auto task = makeTask("One Way", [&](bool) { ++performed; });
    // Capturing from DEBUG on makes the silence cover the lines below INFO as well, and the
    // counter would betray an undo that fell back to the perform function.
    LogCapture capture(Log::DEBUG);
    EXPECT_NO_THROW(task->undo(false));
    EXPECT_EQ(performed, 0);
    EXPECT_TRUE(capture.lines().empty());
}

class ConnectTaskStatsTest : public ::testing::Test {
protected:
    // The tracker of that name among those the helper made, or null.
    Utilities::IDataTrackerPtr tracker(const std::string& name) const
    {
        // The helper is walked by index from 0, and the std::out_of_range past its last tracker is
        // what ends the loop, so an unknown name gives null rather than an error.
        for (unsigned long i = 0;; ++i) {
            try {
                const auto found = m_stats.getDataTracker(i);
                if (found->getId() == name) {
                    return found;
                }
            } catch (const std::out_of_range&) {
                return nullptr;
            }
        }
    }

    Utilities::DataTrackerHelper m_stats{"ConnectionTime", nullptr};
};

// Spaces in the task's name become underscores and the direction is appended, so "Start Sync
// Pulse" gives "Start_Sync_Pulse_Perform".
TEST_F(ConnectTaskStatsTest, TrackersAreNamedAfterTheTaskAndOnlyAnUndoFunctionGetsOne)
{
    auto both = makeTask(
        "Initialize Connection Properties", [](bool) {}, [](bool) {});
    auto performOnly = makeTask("Start Sync Pulse", [](bool) {});
    both->initializeStats(m_stats);
    performOnly->initializeStats(m_stats);
    EXPECT_TRUE(tracker("Initialize_Connection_Properties_Perform"));
    EXPECT_TRUE(tracker("Initialize_Connection_Properties_Undo"));
    EXPECT_TRUE(tracker("Start_Sync_Pulse_Perform"));
    EXPECT_FALSE(tracker("Start_Sync_Pulse_Undo"));
}

TEST_F(ConnectTaskStatsTest, AtWarnNoLineIsWrittenButDurationsAreStillRecorded)
{
    auto task = makeTask(
        "Set Up Video", [](bool) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, [](bool) {});
    task->initializeStats(m_stats);
    LogCapture capture(Log::WARN);
    task->perform(false);
    task->undo(false);
    EXPECT_TRUE(capture.lines().empty());
    const auto perform = tracker("Set_Up_Video_Perform");
    ASSERT_TRUE(perform);
    // One perform gives one sample, so the average is that step's duration in milliseconds, at
    // least the 20 it slept.
    EXPECT_GE(perform->getAverage(), 20.0);
    EXPECT_GE(tracker("Set_Up_Video_Undo")->getUpdateRate(), 0.0);
}

TEST_F(ConnectTaskStatsTest, AFailedPerformAddsNoSample)
{
    bool fail = false;
    auto task = makeTask("Flaky", [&](bool) {
        if (fail) {
            throw std::runtime_error("down");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    });
    task->initializeStats(m_stats);
    task->perform(false);
    const double first = tracker("Flaky_Perform")->getAverage();
    fail = true;
    LogCapture quiet(Log::FATAL);
    EXPECT_THROW(task->perform(false), std::runtime_error);
    // The failing step ends almost at once. Counted as a sample, it would pull an average of 15 ms
    // down towards 7.5, so an unchanged average shows that it was left out.
    EXPECT_EQ(tracker("Flaky_Perform")->getAverage(), first);
}

TEST(ConnectTaskTest, WithoutStatisticsTheTaskStillPerformsAndUndoes)
{
    int calls = 0;
    auto task = makeTask(
        "Plain", [&](bool) { ++calls; }, [&](bool) { ++calls; });
    LogCapture quiet(Log::FATAL);
    task->perform(true);
    task->undo(true);
    EXPECT_EQ(calls, 2);
}

} // namespace
