/*
 * Runs command-line handling from raw arguments to its visible results: the arguments are parsed
 * into a settings table, and the table is then turned into process-wide flags and an optional exit
 * code. The cases go through start(), which gives no value when start-up may go on and a number
 * when it ends. Printing the version or usage is a separate step, printRequest(), which reads the
 * same table and so has to come after start().
 */
#include "receiver/shell/ProgramEntry.h"
#include "receiver/globals/Globals.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

using Utilities::Testing::LogCapture;

namespace {

// The flags start-up derives from the command line, through the real option table.
class ProgramEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_table = Receiver::initializePropertiesSystem();
        // These globals outlast a test. Without the reset, OrdinaryStartKeepsTheDialogs could
        // inherit the false isShowGuiDialogs that the automation case leaves behind.
        Receiver::Globals::directoryModeReceiver = false;
        Receiver::Globals::directoryLocations.clear();
        Receiver::Globals::isShowSplash = true;
        Receiver::Globals::isEmbeddedReceiver = false;
        Receiver::Globals::isGuiEnabled = true;
        Receiver::Globals::isShowGuiDialogs = true;
        Receiver::Globals::isShowAuthDialogs = true;
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    std::optional<int> start(std::vector<const char*> argv)
    {
        // Slot 0 is the program's own path, as in a real argv; the usage text asserted below
        // repeats it. Callers pass only what follows it.
        argv.insert(argv.begin(), "/bin/telvane");
        Receiver::parseProperties(m_table, static_cast<std::uint32_t>(argv.size()), argv.data());
        return Receiver::handleCommandLineProperties(*m_table);
    }

    std::shared_ptr<Receiver::UserProperties> m_table;
};

TEST_F(ProgramEntryTest, DirectoryFilesSplashAndXim)
{
    LogCapture log(Utilities::Log::DEBUG);
    // "b c" is a single argument, so its space must not split it, and the list of files ends at
    // the next option, -nosplash.
    EXPECT_EQ(start({"-directory", "a", "b c", "-nosplash", "-enablexim"}), std::nullopt);
    EXPECT_TRUE(Receiver::Globals::directoryModeReceiver);
    EXPECT_EQ(Receiver::Globals::directoryLocations, (std::vector<std::string>{"a", "b c"}));
    EXPECT_FALSE(Receiver::Globals::isShowSplash);
    EXPECT_TRUE(log.anyLineHolds("-enablexim is no longer a valid command line option"));
}

TEST_F(ProgramEntryTest, ALongDirectoryFilePathIsTakenWhole)
{
    // One slash, 60000 letters and a four-character suffix give 60005 characters. The short "b"
    // after it shows that the long path doesn't swallow its neighbour.
    const std::string path = "/" + std::string(60000, 'd') + ".txt";
    EXPECT_EQ(start({"-directory", path.c_str(), "b"}), std::nullopt);
    EXPECT_EQ(Receiver::Globals::directoryLocations, (std::vector<std::string>{path, "b"}));
}

TEST_F(ProgramEntryTest, DirectoryAloneHasNoFiles)
{
    EXPECT_EQ(start({"-directory"}), std::nullopt);
    EXPECT_TRUE(Receiver::Globals::directoryModeReceiver);
    EXPECT_TRUE(Receiver::Globals::directoryLocations.empty());
    EXPECT_TRUE(Receiver::Globals::isShowSplash);
}

// Without the Ice automation interface in the program, asking for it ends start-up.
TEST_F(ProgramEntryTest, AutomationThatCannotBeSetUpEndsWithOne)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(start({"-enableIceAutomation", "/tmp/endpoint"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caught exception trying to create IceAutomationControls.\n");
    EXPECT_TRUE(Receiver::Globals::isEmbeddedReceiver);
    EXPECT_FALSE(Receiver::Globals::isGuiEnabled);
    // Message boxes are off before the automation object is even made. Credential questions are
    // the session's to route (its own show-dialogs flag), so start-up leaves the process-wide flag.
    EXPECT_FALSE(Receiver::Globals::isShowGuiDialogs);
    EXPECT_TRUE(Receiver::Globals::isShowAuthDialogs);
}

TEST_F(ProgramEntryTest, OrdinaryStartKeepsTheDialogs)
{
    EXPECT_EQ(start({"-nosplash"}), std::nullopt);
    EXPECT_TRUE(Receiver::Globals::isShowGuiDialogs);
    EXPECT_TRUE(Receiver::Globals::isShowAuthDialogs);
}

TEST_F(ProgramEntryTest, VersionWinsOverHelp)
{
    start({"-h", "-v"});
    const auto answer = Receiver::printRequest(*m_table);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Receiver::versionLine());
    EXPECT_NE(answer->find("    Build Date: "), std::string::npos);

    // A second command line needs a new table: in the old one the version request is still set and
    // would win over "-?" as well.
    PropertiesGlobalAccessor::ClearInstance();
    m_table = Receiver::initializePropertiesSystem();
    start({"-?"});
    EXPECT_EQ(Receiver::printRequest(*m_table),
              "Usage: /bin/telvane\n [-config file]\n [-directory file [file2, file3, ...] ]\n [-nosplash]\n"
              " [-v | -ver | -version]\n [-h | -help | -?]\n");
}

} // namespace
