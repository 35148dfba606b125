/*
 * Runs LoggerBase against real files in a temporary directory and checks line layout, rolling,
 * permissions, fallback without a file, and concurrent writing. LoggerFileTest creates a fresh
 * directory for each test and removes it afterwards, and its helpers read the results back as
 * lines or as raw bytes. Tests that count bytes first set date format 3 and time format 2, which
 * leaves a single blank before the text. A rolling log moves its contents to a ".old" file beside
 * it, so those tests look at both paths.
 */
#include "utilities/Log/Logger.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/LoggerBase.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Utilities::LoggerBase;
namespace Log = Utilities::Log;

namespace {

class LoggerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the
        // directory name is valid only after the call.
        std::string pattern = (fs::temp_directory_path() / "telvane-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "tl.log").string();
    }
    // A logger declared in a test body is destroyed before this runs, so the directory goes after
    // its logger, together with any backup.
    void TearDown() override { fs::remove_all(m_dir); }

    // Drops the line ends, so it cannot tell whether the last line was finished; contents() serves
    // where exact bytes matter.
    static std::vector<std::string> lines(const std::string& path)
    {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a logger opens it. Earlier contents are replaced.
    void writeFile(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }

    fs::path m_dir;
    std::string m_path;
};

// Builds the expected thread field: the low 32 bits of the pthread handle, padded with blanks to
// at least four characters. It describes the calling thread, so it must run on the thread that
// logged.
std::string threadField()
{
    const unsigned int tid = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(pthread_self()) & 0xFFFFFFFFu);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%4u", tid);
    return buffer;
}

TEST_F(LoggerFileTest, LineFormatWithProcessAndThread)
{
    LoggerBase logger(m_path, Log::APPEND, 1024);
    logger.m_procFormat = 2;
    logger.logMessage(std::string("INFO  - Receiver::UIDirector::createMicSession - hello\n"));
    const auto all = lines(m_path);
    ASSERT_EQ(all.size(), 1u);
    // The thread group admits blanks as well as digits because short numbers are padded on the
    // left.
    const std::regex pattern(
        R"(^\d{2}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (\d+)\(([ \d]{4,})\) INFO  - Receiver::UIDirector::createMicSession - hello$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(all[0], m, pattern)) << all[0];
    EXPECT_EQ(std::stoul(m[1].str()), static_cast<unsigned long>(getpid()));
    EXPECT_EQ(m[2].str(), threadField());
}

TEST(LoggerFormat, DateTimeAndProcessVariants)
{
    LoggerBase logger(Log::NONE);
    // regex_match covers the whole string, so {3, 2} demands an empty result, and the rows with
    // only a date or only a time allow no stray blank where the other part would be.
    const struct {
        int date, time;
        const char* pattern;
    } dateCases[] = {
        {0, 0, R"(\d{2}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"},
        {1, 0, R"(\d{2}-\d{2}-\d{4} \d{2}:\d{2}:\d{2})"},
        {2, 1, R"(\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})"},
        {3, 0, R"(\d{2}:\d{2}:\d{2})"},
        {0, 2, R"(\d{2}-\d{2}-\d{2})"},
        {3, 2, R"()"},
    };
    for (const auto& c : dateCases) {
        logger.m_dateFormat = c.date;
        logger.m_timeFormat = c.time;
        EXPECT_TRUE(std::regex_match(logger.getDateString(), std::regex(c.pattern)))
            << c.date << "/" << c.time << ": '" << logger.getDateString() << "'";
    }
    const std::string pid = std::to_string(getpid());
    const struct {
        int proc;
        // Every non-empty form brings its own trailing blank, so switching the field off leaves no
        // gap. The unknown format 9 behaves like 3, which is off.
        std::string expected;
    } procCases[] = {
        {0, pid + " "}, {1, "(" + threadField() + ") "}, {2, pid + "(" + threadField() + ") "}, {3, ""}, {9, ""},
    };
    for (const auto& c : procCases) {
        logger.m_procFormat = c.proc;
        EXPECT_EQ(logger.getProcString(), c.expected) << c.proc;
    }
}

TEST_F(LoggerFileTest, NoDateNoTimeLineStartsWithOneBlank)
{
    LoggerBase logger(m_path, Log::OVERWRITE, 1024);
    logger.m_dateFormat = 3;
    logger.m_timeFormat = 2;
    logger.logMessage(std::string("text\n"));
    // The blank after the date and time is written even when both are empty. The byte counts in
    // the rolling tests include it.
    EXPECT_EQ(contents(m_path), " text\n");
}

TEST_F(LoggerFileTest, RollsWhenTheLimitIsReached)
{
    // 1 KB limit: 16 lines of 64 bytes reach it exactly with the 16th.
    LoggerBase logger(m_path, Log::ROLLING, 1);
    logger.m_dateFormat = 3;
    logger.m_timeFormat = 2;
    // One blank, 62 characters and a newline make 64 bytes. Fifteen lines give 960 and do not
    // roll; the sixteenth gives 1024, which reaches the limit.
    const std::string text(62, 'x');
    for (int i = 0; i < 15; ++i) {
        logger.logMessage(text + "\n");
    }
    EXPECT_FALSE(fs::exists(m_path + ".old"));
    logger.logMessage(text + "\n");
    ASSERT_TRUE(fs::exists(m_path + ".old"));
    EXPECT_EQ(fs::file_size(m_path + ".old"), 1024u);
    EXPECT_EQ(fs::file_size(m_path), 0u);
    logger.logMessage(std::string("next\n"));
    EXPECT_EQ(contents(m_path), " next\n");

    // The next roll replaces the backup: there is only ever one.
    for (int i = 0; i < 16; ++i) {
        // The file already holds the 6 bytes of " next\n", so fifteen lines make 966 and the
        // sixteenth makes 1030, which rolls. The old backup is gone, and the new one starts with "
        // next".
        logger.logMessage(text + "\n");
    }
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        backups += entry.path().extension() == ".old";
    }
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(lines(m_path + ".old").front(), " next");
}

TEST_F(LoggerFileTest, OpeningAboveTheLimitRollsAtOnce)
{
    // On opening, the size must exceed the limit to roll: 1025 is above 1024. The next test opens
    // at exactly 1024, which stays until a line is written.
    writeFile(std::string(1025, 'a'));
    LoggerBase logger(m_path, Log::ROLLING, 1);
    EXPECT_EQ(fs::file_size(m_path + ".old"), 1025u);
    EXPECT_EQ(fs::file_size(m_path), 0u);
    EXPECT_EQ(logger.fileSize(), 0);
}

TEST_F(LoggerFileTest, OpeningAtExactlyTheLimitRollsAfterTheNextLine)
{
    writeFile(std::string(1024, 'a'));
    LoggerBase logger(m_path, Log::ROLLING, 1);
    EXPECT_FALSE(fs::exists(m_path + ".old"));
    EXPECT_EQ(logger.fileSize(), 1024);
    logger.m_dateFormat = 3;
    logger.m_timeFormat = 2;
    logger.logMessage(std::string("z\n"));
    // The 1024 bytes found on opening plus the 3 of " z\n": the line is written first and rolled
    // with the rest, so no line is split between the files.
    EXPECT_EQ(fs::file_size(m_path + ".old"), 1027u);
    EXPECT_EQ(fs::file_size(m_path), 0u);
}

TEST_F(LoggerFileTest, ZeroLimitRollsAfterEveryLine)
{
    // An empty file is not above a limit of 0, so opening does not roll, but any written line
    // reaches it. The second roll replaces the backup, which is why only "two" remains.
    LoggerBase logger(m_path, Log::ROLLING, 0);
    logger.m_dateFormat = 3;
    logger.m_timeFormat = 2;
    logger.logMessage(std::string("one\n"));
    logger.logMessage(std::string("two\n"));
    EXPECT_EQ(contents(m_path + ".old"), " two\n");
    EXPECT_EQ(contents(m_path), "");
}

TEST_F(LoggerFileTest, OverwriteTruncatesAndNeverRolls)
{
    writeFile("previous contents\n");
    // The limit of 0 would roll a ROLLING log after each line, so a hundred lines without a backup
    // show that this type ignores it.
    LoggerBase logger(m_path, Log::OVERWRITE, 0);
    logger.m_dateFormat = 3;
    logger.m_timeFormat = 2;
    for (int i = 0; i < 100; ++i) {
        logger.logMessage(std::string("line\n"));
    }
    EXPECT_FALSE(fs::exists(m_path + ".old"));
    EXPECT_EQ(lines(m_path).size(), 100u);
    EXPECT_EQ(lines(m_path).front(), " line");
}

// A log names the hosts and users of the sessions: under the common umask it would be readable by
// every account of the machine. A new file, its backup after a roll, and a file an older program
// left readable are the user's alone.
TEST_F(LoggerFileTest, LogFilesAreTheUsersAlone)
{
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    const auto userOnly = fs::perms::owner_read | fs::perms::owner_write;
    // The mask belongs to the whole process and must be put back for later tests. The checks below
    // are EXPECTs because a failing ASSERT would return before the restore.
    const mode_t saved = ::umask(022);
    for (int type : {Log::APPEND, Log::OVERWRITE, Log::ROLLING}) {
        SCOPED_TRACE(type);
        // Each type has to create the file itself, otherwise the mode left by the previous round
        // would be tested.
        fs::remove(m_path);
        LoggerBase logger(m_path, type, 0);
        logger.logMessage(std::string("line\n"));
        EXPECT_EQ(mode(m_path), userOnly);
        if (type == Log::ROLLING) {
            EXPECT_EQ(mode(m_path + ".old"), userOnly);
        }
    }
    writeFile("left by an older program\n");
    fs::permissions(m_path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Opening an existing file must tighten its mode and still keep what it contains.
    LoggerBase logger(m_path, Log::APPEND, 1024);
    EXPECT_EQ(mode(m_path), userOnly);
    EXPECT_EQ(contents(m_path), "left by an older program\n");
    ::umask(saved);
}

TEST(LoggerOpen, EmptyPathOrUnopenableLeavesNoFile)
{
    // An empty path turns every type into NONE, so callers can learn from fileType() that no file
    // is in use.
    for (int type : {Log::NONE, Log::OVERWRITE, Log::APPEND, Log::ROLLING}) {
        LoggerBase logger(std::string(), type, 1);
        EXPECT_EQ(logger.fileType(), Log::NONE) << type;
    }
    LoggerBase logger("/nonexistent-dir/x/tl.log", Log::APPEND, 1);
    EXPECT_EQ(logger.fileType(), Log::NONE);
    // Lines still reach the callback.
    std::vector<std::string> seen;
    logger.setLoggerCallback([&](const char* line) { seen.emplace_back(line); });
    logger.logMessage(std::string("x\n"));
    EXPECT_EQ(seen.size(), 1u);
}

TEST(LoggerOpen, StandardErrorIsNeverClosed)
{
    {
        // The inner scope covers both ways of letting go of the stream: setFile switches away from
        // it, then the destructor runs. Either one closing stderr would break output for the rest
        // of the process.
        LoggerBase logger(Log::STDERR);
        EXPECT_EQ(logger.fileType(), Log::STDERR);
        logger.setFile(std::string(), Log::APPEND, 1);
    }
    EXPECT_NE(std::fputs("", stderr), EOF);
    EXPECT_EQ(std::ferror(stderr), 0);
}

TEST_F(LoggerFileTest, EightThreadsLoseAndInterleaveNothing)
{
    LoggerBase logger(m_path, Log::APPEND, 1024);
    logger.m_procFormat = 2;
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run. The logger is
        // shared by reference and outlives them, as all are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                logger.logMessage("INFO  - worker - t" + std::to_string(t) + " i" + std::to_string(i) + " " +
                                  std::string(40, static_cast<char>('a' + t)) + "\n");
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const auto all = lines(m_path);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kLines));
    // One letter followed by 39 repeats of it matches the 40 characters written, so a piece of
    // another thread's line inside this one fails the match.
    const std::regex pattern(R"(^.* INFO  - worker - t(\d) i(\d+) ([a-h])\3{39}$)");
    std::set<std::pair<int, int>> seen;
    std::vector<int> next(kThreads, 0);
    for (const auto& line : all) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
        const int t = std::stoi(m[1].str());
        const int i = std::stoi(m[2].str());
        EXPECT_EQ(m[3].str()[0], 'a' + t);
        // Each thread's own lines keep their order.
        EXPECT_EQ(i, next[t]++);
        seen.emplace(t, i);
    }
    // The set drops duplicates, so 16000 distinct pairs mean that no line was lost and another
    // written twice in its place.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

} // namespace
