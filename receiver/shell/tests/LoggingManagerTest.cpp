/*
 * Runs the LoggingManager singleton against a real settings table, the global g_logger and real
 * files, and checks which level, file and size limit come into force. A test first writes its
 * settings with set(), then start() creates the manager and has it read them; refused values are
 * replaced by defaults, which the manager also writes back to the table. Changes made after
 * start() arrive as posted signals, so they take effect once deliverSignals() has run, and a new
 * file name also needs the manager's finalize and reinitialize slots. The manager and g_logger
 * outlive a single test, so the fixture resets both.
 */
#include "receiver/shell/LoggingManager.h"
#include "receiver/globals/Globals.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
namespace Log = Utilities::Log;
using Receiver::LoggingManager;
using Utilities::IProperty;
using Utilities::Testing::LogCapture;

namespace {

// Each test starts from a fresh settings table, no manager and no log file. The program runs in a
// fresh HOME (FreshHomeMain), so the default log file lies in a temporary folder.
class LoggingManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These two assertions guard the remove_all below: unless the log folder lies in the
        // temporary HOME, SetUp stops here and the user's real logs are not deleted.
        ASSERT_NE(std::getenv("TELVANE_TEST_FRESH_HOME"), nullptr);
        // rfind with start position 0 can match at the very beginning only, so a result of 0 means
        // that LOG_PATH starts with the temporary HOME.
        ASSERT_EQ(Receiver::Globals::LOG_PATH.rfind(std::getenv("TELVANE_TEST_FRESH_HOME"), 0), 0u);
        SettingsTestEnvironment::prepare();
        m_scratch = SettingsTestEnvironment::makeScratchFolder();
        m_table = Receiver::initializePropertiesSystem();
        fs::remove_all(Receiver::Globals::LOG_PATH);
        // g_logger is shared by the whole process, so a level left by an earlier test has to be
        // overwritten.
        g_logger.setLevel(Log::DEBUG);
    }
    void TearDown() override
    {
        // The singleton must go before the next test, or that test's Instance() would return a
        // manager that still holds this test's level and file.
        LoggingManager::destroy();
        g_logger.setFile(std::string(), Log::APPEND, 1024);
        PropertiesGlobalAccessor::ClearInstance();
    }

    // The source matters for Log.Filename: a path outside the log folder is refused when it comes
    // from USER_CONFIG. The default of COMMANDLINE lets tests log into m_scratch without meeting
    // that rule.
    void set(const std::string& name, const std::string& value, IProperty::Source source = IProperty::COMMANDLINE)
    {
        m_table->setPropertyValue(name, value, source);
    }
    std::string value(const std::string& name) const { return m_table->getPropertyValue(name); }
    // Delivers the settings' change signals, which the properties post to the UI thread.
    static void deliverSignals() { QCoreApplication::sendPostedEvents(); }

    // Settings meant for start-up have to be in the table before this call, since initLogging
    // reads them; later ones go through the change signals instead.
    static LoggingManager* start()
    {
        LoggingManager* manager = LoggingManager::Instance();
        manager->initLogging();
        return manager;
    }

    std::string m_scratch;
    std::shared_ptr<Receiver::UserProperties> m_table;
};

} // namespace

TEST_F(LoggingManagerTest, DefaultsLogAtDebugToTheDefaultFileInTheUsersLogFolder)
{
    EXPECT_EQ(value("Log.Level"), "DEBUG");
    LoggingManager* manager = start();
    EXPECT_EQ(manager->logLevel(), Log::DEBUG);
    EXPECT_EQ(g_logger.level(), Log::DEBUG);
    EXPECT_EQ(g_logger.fileType(), Log::ROLLING);
    EXPECT_EQ(g_logger.m_procFormat, 2);
    // The name is appended directly, so LOG_PATH must end with a slash.
    EXPECT_EQ(manager->logFilePath(), Receiver::Globals::LOG_PATH + "tl.log");
    EXPECT_TRUE(fs::is_regular_file(manager->logFilePath()));
    LOG_INFO("first line");
    LOG_DEBUG("written at DEBUG");
    // The file is read while the logger still has it open and without any flush here, so the test
    // also relies on lines reaching the file as they are logged.
    std::ifstream in(manager->logFilePath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Level names are padded to five characters, hence the two spaces after INFO and the single
    // one after DEBUG.
    EXPECT_NE(text.find("INFO  - "), std::string::npos);
    EXPECT_NE(text.find(" - first line\n"), std::string::npos);
    EXPECT_NE(text.find("DEBUG - "), std::string::npos);
    EXPECT_NE(text.find("written at DEBUG"), std::string::npos);
}

namespace {

// One row of the level test: the setting as written, the numeric level expected in both manager
// and logger, and what the table must hold after start-up.
struct LevelCase {
    const char* name;
    const char* setting;
    int level;
    const char* settingAfter;
    bool complains;
};

// googletest finds this by the argument's namespace and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo(const LevelCase& c, std::ostream* out)
{
    *out << c.name;
}

class LoggingLevelTest : public LoggingManagerTest, public ::testing::WithParamInterface<LevelCase> {};

} // namespace

TEST_P(LoggingLevelTest, KnownNamesApplyOthersFallBackToDebugWithTwoErrorLines)
{
    set("Log.Level", GetParam().setting);
    // Made before start(), because the complaints are written while initLogging validates the
    // setting.
    LogCapture capture(Log::DEBUG);
    LoggingManager* manager = start();
    EXPECT_EQ(manager->logLevel(), GetParam().level);
    EXPECT_EQ(g_logger.level(), GetParam().level);
    // A refused name is also replaced in the table: after "info" the setting itself reads DEBUG,
    // so a later reader sees the level really in use.
    EXPECT_EQ(value("Log.Level"), GetParam().settingAfter);
    const auto complaints = capture.linesWith("validateLogLevel");
    if (GetParam().complains) {
        // Counting exactly one line catches a validation that runs twice. The second complaint is
        // looked up separately because it carries no function name.
        EXPECT_EQ(capture
                      .linesWith("ERROR - LoggingManager::validateLogLevel: invalid log level specified: " +
                                 std::string(GetParam().setting) + "\n")
                      .size(),
                  1u);
        EXPECT_TRUE(capture.anyLineHolds("ERROR -     using default log level: DEBUG\n"));
    } else {
        EXPECT_TRUE(complaints.empty());
    }
}

// Names must match exactly. "info" fails on its case, and "4" fails although it is the number of
// INFO; both end at DEBUG, level 5.
INSTANTIATE_TEST_SUITE_P(Names, LoggingLevelTest,
                         ::testing::Values(LevelCase{"Warn", "WARN", 3, "WARN", false},
                                           LevelCase{"Info", "INFO", 4, "INFO", false},
                                           LevelCase{"Debug", "DEBUG", 5, "DEBUG", false},
                                           LevelCase{"Fatal", "FATAL", 1, "FATAL", false},
                                           LevelCase{"LowerCaseIsUnknown", "info", 5, "DEBUG", true},
                                           LevelCase{"NumberIsNoName", "4", 5, "DEBUG", true},
                                           LevelCase{"Trace", "TRACE", 5, "DEBUG", true}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST_F(LoggingManagerTest, LevelChangesAtRunTimeApplyAtOnceAndUnknownNamesAreIgnored)
{
    LoggingManager* manager = start();
    // Created after start(), so whatever start-up emits is not counted.
    QSignalSpy changed(manager, &LoggingManager::signalLogSettingsChanged);
    set("Log.Level", "WARN", IProperty::USER_INTERACTION);
    // The change is posted, not called directly; without this delivery the logger would still be
    // at its old level in the next line.
    deliverSignals();
    EXPECT_EQ(g_logger.level(), Log::WARN);
    EXPECT_EQ(changed.count(), 1);

    LogCapture capture(Log::WARN);
    set("Log.Level", "LOUD", IProperty::USER_INTERACTION);
    deliverSignals();
    // An unknown name is treated differently here than at start-up: it does not fall back to
    // DEBUG, but leaves WARN in force, emits no second signal and logs nothing at WARN or above.
    EXPECT_EQ(manager->logLevel(), Log::WARN);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LoggingManagerTest, AFileInAMissingFolderGetsItsFolder)
{
    // Two folder levels are missing, so creating just the last one would not be enough.
    const std::string path = m_scratch + "/new/deeper/receiver.log";
    set("Log.Filename", path);
    LoggingManager* manager = start();
    EXPECT_EQ(manager->logFilePath(), path);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(g_logger.fileType(), Log::ROLLING);
}

TEST_F(LoggingManagerTest, AnUnwritableFileFallsBackToTheDefaultWithTwoErrorLines)
{
    // A regular file stands where the path needs a folder, so creating "sub" fails whatever rights
    // the user has. Permission bits would not stop a test run as root.
    std::ofstream(m_scratch + "/plain") << "a file, not a folder";
    const std::string path = m_scratch + "/plain/sub/receiver.log";
    set("Log.Filename", path);
    LogCapture capture(Log::DEBUG);
    LoggingManager* manager = start();
    EXPECT_EQ(manager->logFilePath(), LoggingManager::defaultLogFile());
    // The table must name the file really used, not the refused one, so that it agrees with the
    // manager.
    EXPECT_EQ(value("Log.Filename"), LoggingManager::defaultLogFile());
    EXPECT_TRUE(fs::is_regular_file(LoggingManager::defaultLogFile()));
    EXPECT_EQ(
        capture.linesWith("ERROR - LoggingManager::validateLogfile: unable to write to logfile " + path + "\n").size(),
        1u);
    EXPECT_EQ(
        capture.linesWith("ERROR -     using default logfile : " + LoggingManager::defaultLogFile() + "\n").size(), 1u);
}

// Whoever can write the log folder can plant a link where the log goes, so that the program fills
// or rolls a file of their choosing; a FIFO there would block the first line. Neither is used.
TEST_F(LoggingManagerTest, ALinkOrAFifoAtTheLogsNameFallsBackToTheDefault)
{
    // Each row gives the kind of thing placed at the log's name and the start of the message
    // expected for it. The reasons end with a space because the path follows directly.
    const struct {
        const char* name;
        const char* reason;
        bool fifo;
    } rows[] = {
        {"link", "a symbolic link is not followed; refused logfile ", false},
        {"fifo", "not a regular file; refused logfile ", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows run within one test, so the manager of the previous row has to go for start()
        // to validate the new path from the beginning.
        LoggingManager::destroy();
        const std::string target = m_scratch + "/" + row.name + "-target";
        // The target gets known contents and is closed at once; any change to them later shows
        // that something was written through the link.
        std::ofstream(target) << "kept\n";
        const std::string path = m_scratch + "/" + row.name + ".log";
        int reader = -1;
        // The FIFO has to exist before its reader can open it, and O_NONBLOCK lets that open
        // return at once although nobody writes yet.
        if (row.fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            // A reader, so that a write-open of the FIFO goes through instead of waiting for one.
            reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        } else {
            fs::create_symlink(target, path);
        }
        set("Log.Filename", path);
        // The capture lives for one pass of the loop, so the count of one below concerns this row
        // alone.
        LogCapture capture(Log::DEBUG);
        LoggingManager* manager = start();
        EXPECT_EQ(manager->logFilePath(), LoggingManager::defaultLogFile());
        EXPECT_EQ(value("Log.Filename"), LoggingManager::defaultLogFile());
        EXPECT_EQ(capture.linesWith(std::string("ERROR - LoggingManager::validateLogfile: ") + row.reason + path + "\n")
                      .size(),
                  1u);
        // Forces a write after the fallback. If the logger had kept the link, this line would land
        // in the target and break the comparison below.
        LOG_ERROR("a line after the refusal");
        std::ifstream kept(target);
        const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "kept\n") << "the link's target is left alone";
        if (reader >= 0) {
            ::close(reader);
        }
    }
}

namespace {

// A Log.Filename and the source it came from; "@log" stands for the log folder, "@scratch" for a
// folder outside it.
struct TrustCase {
    const char* name;
    const char* path;
    IProperty::Source source;
    bool accepted;
};

void PrintTo(const TrustCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds the expansion of the two path tokens, which needs folders that are unknown until SetUp has
// run and so cannot stand in the static table of rows.
class LogfileTrustTest : public LoggingManagerTest, public ::testing::WithParamInterface<TrustCase> {
protected:
    // Replaces a token at the start of the path: "@scratch/evil/tl.log" becomes m_scratch followed
    // by "/evil/tl.log". The log token includes its slash because LOG_PATH already ends with one.
    // A path with neither token, such as "relative.log", comes back unchanged.
    std::string resolve(std::string path) const
    {
        for (const auto& token : {std::make_pair(std::string("@log/"), Receiver::Globals::LOG_PATH),
                                  std::make_pair(std::string("@scratch"), m_scratch)}) {
            if (path.rfind(token.first, 0) == 0) {
                path = token.second + path.substr(token.first.size());
            }
        }
        return path;
    }
};

} // namespace

TEST_P(LogfileTrustTest, APropertyFileCannotPlaceTheLogOutsideTheLogFolder)
{
    // SetUp removed the log folder, so it has to be made again before a link can be put into it.
    fs::create_directories(Receiver::Globals::LOG_PATH);
    // A path through this link looks as if it were inside the log folder but leads to m_scratch,
    // so comparing the text of the path would not be enough to refuse it.
    fs::create_symlink(m_scratch, Receiver::Globals::LOG_PATH + "link-out");
    const std::string path = resolve(GetParam().path);
    set("Log.Filename", path, GetParam().source);
    LogCapture capture(Log::DEBUG);
    LoggingManager* manager = start();
    if (GetParam().accepted) {
        EXPECT_EQ(manager->logFilePath(), path);
        EXPECT_TRUE(fs::is_regular_file(path));
        // An accepted path must also pass without any message from the validation.
        EXPECT_TRUE(capture.linesWith("validateLogfile").empty());
        return;
    }
    EXPECT_EQ(manager->logFilePath(), LoggingManager::defaultLogFile());
    EXPECT_EQ(capture.linesWith("must be inside the log folder " + Receiver::Globals::LOG_PATH).size(), 1u);
    EXPECT_TRUE(capture.anyLineHolds("ERROR -     using default logfile : " + LoggingManager::defaultLogFile()));
    // Nothing was made outside the log folder, neither the file nor a folder for it.
    EXPECT_FALSE(fs::exists(m_scratch + "/evil"));
    // Catches a check that comes too late: creating the missing folders before judging the path
    // would leave one behind here even though the file is refused.
    EXPECT_TRUE(fs::is_empty(m_scratch)) << "scratch folder holds something";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LogfileTrustTest,
    ::testing::Values(
        TrustCase{"PropertyFileOutside", "@scratch/evil/tl.log", IProperty::USER_CONFIG, false},
        TrustCase{"PropertyFileInside", "@log/sub/mine.log", IProperty::USER_CONFIG, true},
        TrustCase{"PropertyFileEscapesWithDots", "@log/../../../escape.log", IProperty::USER_CONFIG, false},
        TrustCase{"PropertyFileThroughALinkOut", "@log/link-out/evil/tl.log", IProperty::USER_CONFIG, false},
        TrustCase{"PropertyFileTheFolderItself", "@log/", IProperty::USER_CONFIG, false},
        TrustCase{"PropertyFileRelative", "relative.log", IProperty::USER_CONFIG, false},
        TrustCase{"CommandLineOutside", "@scratch/cli/tl.log", IProperty::COMMANDLINE, true},
        TrustCase{"AdministratorOutside", "@scratch/admin/tl.log", IProperty::ADMIN_CONFIG, true}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

// Applies the rule about property files to a running manager, then repeats the same steps with a
// file chosen by the user.
TEST_F(LoggingManagerTest, ARunTimeChangeFromAPropertyFileOutsideTheFolderIsIgnored)
{
    LoggingManager* manager = start();
    LogCapture capture(Log::DEBUG);
    set("Log.Filename", m_scratch + "/later/tl.log", IProperty::USER_CONFIG);
    // A new file name takes effect in steps: the signal tells the manager, slotFinalizeLogfilePath
    // settles the path and slotReinitializeLogging moves the log there. All three run here, so the
    // old path is kept because of the refusal and not because a step was left out.
    deliverSignals();
    manager->slotFinalizeLogfilePath();
    manager->slotReinitializeLogging();
    EXPECT_EQ(manager->logFilePath(), LoggingManager::defaultLogFile());
    EXPECT_FALSE(fs::exists(m_scratch + "/later"));
    EXPECT_TRUE(capture.anyLineHolds("must be inside the log folder"));

    set("Log.Filename", m_scratch + "/chosen/tl.log", IProperty::USER_INTERACTION);
    deliverSignals();
    manager->slotFinalizeLogfilePath();
    manager->slotReinitializeLogging();
    // The same sequence now succeeds with a folder that is equally outside, which shows that the
    // source of the setting decides.
    EXPECT_EQ(manager->logFilePath(), m_scratch + "/chosen/tl.log");
    EXPECT_TRUE(fs::is_regular_file(m_scratch + "/chosen/tl.log"));
}

TEST_F(LoggingManagerTest, FileLoggingOffWritesNoFileAndKeepsTheLevel)
{
    set("Log.IsFileLoggerEnabled", "0");
    set("Log.Level", "ERROR");
    // Set to a value other than Log.Level, so that the test can tell whether start-up applied the
    // setting: with file logging off the logger must stay at WARN.
    g_logger.setLevel(Log::WARN);
    LoggingManager* manager = start();
    EXPECT_FALSE(manager->isFileLoggerEnabled());
    EXPECT_EQ(g_logger.fileType(), Log::NONE);
    EXPECT_EQ(g_logger.level(), Log::WARN);

    set("Log.IsFileLoggerEnabled", "1", IProperty::USER_INTERACTION);
    deliverSignals();
    EXPECT_EQ(g_logger.fileType(), Log::ROLLING);
    // Switching file logging on also applies the level that was held back, so WARN becomes the
    // ERROR set before start-up.
    EXPECT_EQ(g_logger.level(), Log::ERROR);
}

TEST_F(LoggingManagerTest, ALimitOfOneKilobyteRollsTheFileAtIt)
{
    const std::string path = m_scratch + "/small.log";
    set("Log.Filename", path);
    set("Log.MaxFileSize", "1");
    start();
    // Ends as soon as the rolled file appears. The bound keeps the loop finite if rolling fails:
    // 40 lines with at least 40 characters of message each make 1600 bytes, well past the limit of
    // 1024.
    for (int i = 0; i < 40 && !fs::exists(path + ".old"); ++i) {
        LOG_INFO("a line of some length to fill the file " << i);
    }
    ASSERT_TRUE(fs::exists(path + ".old"));
    // The rolled file must have reached the full limit, so rolling early would fail. The current
    // file is still short because the loop stopped right after the roll.
    EXPECT_GE(fs::file_size(path + ".old"), 1024u);
    EXPECT_LT(fs::file_size(path), 1024u);
}

TEST_F(LoggingManagerTest, ALimitBelowOneKilobyteIsRefusedWithAWarning)
{
    set("Log.MaxFileSize", "-5");
    LogCapture capture(Log::DEBUG);
    LoggingManager* manager = start();
    // The limit is counted in KB. A refused value does not become the least allowed 1 but the
    // default of 5120.
    EXPECT_EQ(manager->maxFileSize(), 5120);
    EXPECT_TRUE(capture.anyLineHolds("Log.MaxFileSize -5 KB is below the least of 1 KB; using 5120 KB"));
}

TEST_F(LoggingManagerTest, ConcurrentFirstCallsGetOneManager)
{
    // No manager exists yet, since TearDown destroys the one of the preceding test, so the four
    // threads compete to create it. Each writes its own slot, which needs no lock.
    LoggingManager* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes i while the thread may not have
        // started.
        threads[i] = std::thread([&seen, i] { seen[i] = LoggingManager::Instance(); });
    }
    for (auto& thread : threads) {
        // The joins have to come before the comparison: they make sure that the slots are written
        // and visible to this thread.
        thread.join();
    }
    for (LoggingManager* manager : seen) {
        EXPECT_EQ(manager, seen[0]);
    }
    EXPECT_EQ(LoggingManager::Instance(), seen[0]);
}
