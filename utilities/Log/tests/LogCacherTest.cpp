#include "utilities/Log/LogCacher.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace Log = Utilities::Log;
using Utilities::LogCacher;
using Utilities::Singleton;
using Utilities::Testing::LogCapture;

namespace {

// A replayed line without the date and time the logger put in front of it.
std::string withoutStamp(const std::string& line)
{
    static const std::regex stamp(R"(^\d\d-\d\d-\d\d \d\d:\d\d:\d\d )");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, stamp)) << "no date and time in front of: " << line;
    return match.empty() ? line : match.suffix().str();
}

class LogCacherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_logger.m_procFormat = 3;
        Singleton<LogCacher>::destroy();
    }
    void TearDown() override { Singleton<LogCacher>::destroy(); }

    // Replays the cache at the level into a capture; the lines it wrote, stamps removed.
    static std::vector<std::string> replay(LogCacher& cache, Log::Level level)
    {
        LogCapture capture(level);
        cache.printCache();
        std::vector<std::string> out;
        for (const std::string& line : capture.lines()) {
            out.push_back(withoutStamp(line));
        }
        return out;
    }
};

struct ReplayCase {
    const char* name;
    std::vector<std::string> cached;
    Log::Level level;
    std::vector<std::string> written;
};

void PrintTo(const ReplayCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogCacherReplayTest : public LogCacherTest, public ::testing::WithParamInterface<ReplayCase> {};

const char* const kOld = "01-02-03 04:05:06 4242(7777) ";

} // namespace

TEST_P(LogCacherReplayTest, WritesAdmittedLinesInOrderRebuiltFromLevelAndText)
{
    LogCacher cache;
    for (const std::string& line : GetParam().cached) {
        cache.storeMessage(kOld + line);
    }
    // At DEBUG the timing line comes last; it is checked on its own below.
    std::vector<std::string> written = replay(cache, GetParam().level);
    if (GetParam().level == Log::DEBUG) {
        ASSERT_FALSE(written.empty());
        written.pop_back();
    }
    EXPECT_EQ(written, GetParam().written);
    EXPECT_TRUE(cache.cachedLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogCacherReplayTest,
    ::testing::Values(
        ReplayCase{"DebugDroppedAtInfo",
                   {"DEBUG - A::b - detail\n", "ERROR - A::b - broken\n", "INFO  - A::c - started\n"},
                   Log::INFO,
                   {"ERROR - A::b - broken\n", "INFO - A::c - started\n"}},
        ReplayCase{"EverythingAtDebugInOrder",
                   {"INFO  - one\n", "DEBUG - two\n", "FATAL - three\n", "WARN  - four\n"},
                   Log::DEBUG,
                   {"INFO - one\n", "DEBUG - two\n", "FATAL - three\n", "WARN - four\n"}},
        ReplayCase{"TraceCountsAsInfo", {"TRACE - traced\n"}, Log::INFO, {"TRACE - traced\n"}},
        ReplayCase{"TraceDroppedAtWarn", {"TRACE - traced\n", "WARN  - warned\n"}, Log::WARN, {"WARN - warned\n"}},
        ReplayCase{"OnlyFatalAtFatal", {"ERROR - e\n", "FATAL - f\n"}, Log::FATAL, {"FATAL - f\n"}},
        ReplayCase{"UnknownWordIsLevelZero", {"NOTICE - always\n"}, Log::FATAL, {"NOTICE - always\n"}},
        ReplayCase{"TextOfSeveralLinesKeptWhole",
                   {"ERROR - Parser::read - first line\nsecond line\n"},
                   Log::INFO,
                   {"ERROR - Parser::read - first line\nsecond line\n"}},
        ReplayCase{"DashesInTheTextKept", {"INFO  - A - x - y -z\n"}, Log::INFO, {"INFO - A - x - y -z\n"}}),
    [](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

TEST_F(LogCacherTest, LinesWithoutLevelWordAreWrittenUnchanged)
{
    LogCacher cache;
    cache.storeMessage("no level word here\n");
    const std::vector<std::string> written = replay(cache, Log::ERROR);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "no level word here\n");
}

TEST_F(LogCacherTest, CollectsWhatTheLoggerFormatsAndReplaysItWithANewStamp)
{
    g_logger.setLevel(Log::DEBUG);
    Singleton<LogCacher>::Instance();
    LOG_DEBUG("held back " << 1);
    LOG_ERROR("held back " << 2);
    std::thread([] { LOG_WARN("from another thread"); }).join();
    LogCacher& cache = *Singleton<LogCacher>::Instance();
    ASSERT_EQ(cache.cachedLines().size(), 3u);
    EXPECT_NE(cache.cachedLines()[0].find("DEBUG - "), std::string::npos);

    const std::vector<std::string> written = replay(cache, Log::INFO);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "ERROR - " + Utilities::Log::qualifiedName(__PRETTY_FUNCTION__) + " - held back 2\n");
    EXPECT_EQ(written[1].rfind("WARN - ", 0), 0u) << written[1];
    EXPECT_NE(written[1].find(" - from another thread\n"), std::string::npos) << written[1];
}

TEST_F(LogCacherTest, EmptyCacheWritesOnlyItsTimingLineAtDebug)
{
    LogCacher cache;
    const std::vector<std::string> atDebug = replay(cache, Log::DEBUG);
    ASSERT_EQ(atDebug.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        atDebug[0],
        std::regex(R"(DEBUG - Utilities::LogCacher::printCache - Cached log messages restored in : [0-9.e+-]+ms\n)")))
        << atDebug[0];
    EXPECT_TRUE(replay(cache, Log::INFO).empty());
}

TEST_F(LogCacherTest, DestroyedCacheKeepsNothingAndTheCallbackIsGone)
{
    Singleton<LogCacher>::Instance();
    Singleton<LogCacher>::destroy();
    EXPECT_EQ(Singleton<LogCacher>::peek(), nullptr);
    g_logger.setLevel(Log::DEBUG);
    LOG_ERROR("after the cache");
    EXPECT_EQ(Singleton<LogCacher>::peek(), nullptr) << "logging must not make a new cache";
}
