#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/globals/Globals.h"
#include "receiver/ui/receiver/PasswordScrambler.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertyFilters.h"
#include "Properties/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using Receiver::UserProperties;
using Utilities::IProperty;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class UserPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(m_table);
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    std::shared_ptr<UserProperties> m_table;
};

TEST_F(UserPropertiesTest, NamingRules)
{
    struct Case {
        const char* name;
        bool session;
        bool display;
        bool saved;
    };
    const Case cases[] = {
        {"Telvane.Session.12.Hostname", true, false, false},
        {"Telvane.Session.x.Hostname", false, false, true},
        {"Session.3.Hostname", false, false, true},
        {"Telvane.Session.0.Password", true, false, false},
        {"Telvane.Session.4.IsConnectOnStartup", true, false, false},
        {"Telvane.ParentProcessId", false, false, false},
        {"Telvane.ParentProcessId.IsMutable", false, false, true},
        {"Telvane.Display.0.Width", false, true, false},
        {"Telvane.Session.1.Display.2.X", true, true, false},
        {"Telvane.Session.1.RemoteDisplayWindow.X", true, false, true},
        // Secrets never go to the archive, whatever their family.
        {"Telvane.Session.1.ProxyPassword", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_table->isSessionProperty(c.name), c.session);
        EXPECT_EQ(m_table->isDisplayProperty(c.name), c.display);
        EXPECT_EQ(m_table->isSaved(c.name), c.saved);
    }
    // Names from files and command lines are read in one pass, however long their number.
    const std::string digits(50000, '9');
    EXPECT_TRUE(m_table->isSessionProperty("Telvane.Session." + digits + ".Hostname"));
    EXPECT_FALSE(m_table->isSaved("Telvane.Session." + digits + ".Hostname"));
    EXPECT_TRUE(m_table->isDisplayProperty("Telvane.Display." + digits + ".Width"));
    EXPECT_EQ(m_table->buildPerSessionPropertyName("Session.#.Hostname", 3), "Telvane.Session.3.Hostname");
    EXPECT_EQ(m_table->buildPerSessionPropertyName("Session.#.Hostname.IsMutable", 3), "Telvane.Session.3.Hostname");
    EXPECT_EQ(m_table->buildPerSessionPropertyName("Audio.IsEnabled", 3), "Telvane.Audio.IsEnabled");
}

TEST_F(UserPropertiesTest, FirstAssignmentCreatesPerSessionAndDisplaySettings)
{
    EXPECT_TRUE(m_table->setProperty("Telvane.Session.2.RemoteDisplayWindow.X", "40", IProperty::COMMANDLINE));
    const auto window = m_table->getQProperty("Session.2.RemoteDisplayWindow.X");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getDefaultValue(), "40");
    EXPECT_EQ(window->getSource(), IProperty::COMMANDLINE);
    EXPECT_TRUE(window->isMutable());
    EXPECT_TRUE(window->isSaved());
    EXPECT_TRUE(window->isTrackerInstalled(SAVE_TRACKER_ID));

    EXPECT_TRUE(m_table->setProperty("Telvane.Session.2.Hostname", "h", IProperty::COMMANDLINE));
    EXPECT_FALSE(m_table->getQProperty("Session.2.Hostname")->isTrackerInstalled(SAVE_TRACKER_ID));

    EXPECT_FALSE(m_table->setProperty("Telvane.Unknown.Key", "1", IProperty::COMMANDLINE));
    EXPECT_FALSE(m_table->doesPropertyExist("Telvane.Unknown.Key"));

    EXPECT_FALSE(m_table->isAnyGlobalDisplayPropertyEnabled());
    EXPECT_FALSE(m_table->isAnyPerSessionDisplayPropertyEnabled());
    m_table->setProperty("Telvane.Display.0.Width", "1920", IProperty::COMMANDLINE);
    m_table->setProperty("Telvane.Session.1.Display.0.Width", "1280", IProperty::COMMANDLINE);
    EXPECT_TRUE(m_table->isAnyGlobalDisplayPropertyEnabled());
    EXPECT_TRUE(m_table->isAnyPerSessionDisplayPropertyEnabled());
    EXPECT_TRUE(m_table->getPerSessionDisplayProperties(1).count("Telvane.Session.1.Display.0.Width"));
    EXPECT_FALSE(m_table->getPerSessionDisplayProperties(2).count("Telvane.Session.1.Display.0.Width"));
}

TEST_F(UserPropertiesTest, ArchiveValuesApplyOnlyToSavedSettings)
{
    EXPECT_TRUE(m_table->setProperty("Network.Port", "1", IProperty::ARCHIVE));
    EXPECT_EQ(m_table->getPropertyValue("Network.Port"), "42966");
    EXPECT_TRUE(m_table->setProperty("RecentSenders", "a", IProperty::ARCHIVE));
    EXPECT_EQ(m_table->getPropertyValue("RecentSenders"), "a");
    // The control setting is a plain property of the base, never saved.
    EXPECT_TRUE(m_table->setProperty(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::ARCHIVE));
    EXPECT_EQ(m_table->getPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY), "0");
}

TEST_F(UserPropertiesTest, AddingKnownNamesAndPerSessionTemplates)
{
    EXPECT_FALSE(m_table->addProperty("Network.Port", "1"));
    EXPECT_EQ(m_table->getPropertyValue("Network.Port"), "42966");
    EXPECT_FALSE(m_table->addPerSessionProperty("Audio.IsEnabled", "0", 1, PropertyState(), IProperty::DEFAULT));
    EXPECT_TRUE(m_table->addPerSessionProperty("Session.#.Password", "", 1, PropertyState(), IProperty::CODE));
    const auto password = m_table->getQProperty("Session.1.Password");
    EXPECT_FALSE(password->isSaved());
    EXPECT_EQ(password->getSource(), IProperty::DEFAULT);
    EXPECT_TRUE(m_table->addProperty("Extension.Flag", "1"));
    EXPECT_TRUE(m_table->getQProperty("Extension.Flag")->isTrackerInstalled(SAVE_TRACKER_ID));
}

TEST_F(UserPropertiesTest, InstallDefaultTrackersCoversSavedSettingsUnlessEmbedded)
{
    Receiver::Globals::isEmbeddedReceiver = true;
    m_table->installDefaultTrackers();
    Receiver::Globals::isEmbeddedReceiver = false;
    EXPECT_TRUE(m_table->filterProperties(SavedFilter()).empty());

    m_table->installDefaultTrackers();
    EXPECT_TRUE(m_table->getQProperty("RecentSenders")->isTrackerInstalled(SAVE_TRACKER_ID));
    EXPECT_FALSE(m_table->getQProperty("Network.Port")->isTrackerInstalled(SAVE_TRACKER_ID));
    const auto nonSaved = m_table->getAllNonSavedProperties();
    EXPECT_TRUE(nonSaved.count("Telvane.Network.Port"));
    EXPECT_FALSE(nonSaved.count("Telvane.RecentSenders"));
}

TEST_F(UserPropertiesTest, SaveWritesEveryNonSecretSettingAndLoadReadsItBack)
{
    const std::string path = SettingsTestEnvironment::makeScratchFolder() + "/saved.properties";
    m_table->setProperty("Session.1.Password", "hunter2", IProperty::CODE);
    m_table->setProperty("RecentSenders", "alpha beta", IProperty::USER_INTERACTION);
    ASSERT_TRUE(m_table->save(path));
    const std::string text = readFile(path);
    EXPECT_NE(text.find("Telvane.Ui=1\n"), std::string::npos);
    EXPECT_NE(text.find("Telvane.Properties.AutomationApi.UnRestricted=0\n"), std::string::npos);
    EXPECT_NE(text.find("Telvane.RecentSenders=alpha beta\n"), std::string::npos);
    EXPECT_EQ(text.find("Password"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);

    UserProperties other;
    EXPECT_TRUE(other.load(path));
    EXPECT_EQ(other.getPropertyValue("RecentSenders"), "alpha beta");
    EXPECT_EQ(other.getProperty("RecentSenders")->getSource(), IProperty::COMMANDLINE);
}

// A line break in a value, or a name the line grammar would read differently, must not let the
// saved file carry a setting that nobody set: such a setting is left out, with a WARN line, and
// the rest of the file is kept.
TEST_F(UserPropertiesTest, SaveLeavesOutSettingsWhoseLineWouldReadBackAsAnotherSetting)
{
    const struct {
        const char* name;
        std::string setting;
        std::string value;
    } table[] = {
        {"line feed in a value", "RecentSenders", "x\nTelvane.Log.Filename=elsewhere.log"},
        {"carriage return in a value", "RecentSenders", "x\rTelvane.Log.Filename=elsewhere.log"},
        {"line feed in a dynamic name", "Telvane.Session.1.RemoteDisplayWindow.X\nTelvane.Log.Filename",
         "elsewhere.log"},
        {"equals sign in a dynamic name", "Telvane.Session.1.RemoteDisplayWindow.X=Telvane.Log.Filename",
         "elsewhere.log"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        auto saved = std::make_shared<UserProperties>();
        ASSERT_TRUE(saved->setProperty(row.setting, row.value, IProperty::USER_INTERACTION));
        saved->setProperty("Log.Level", "WARN", IProperty::USER_INTERACTION);
        const std::string path = SettingsTestEnvironment::makeScratchFolder() + "/saved.properties";
        LogCapture log(Utilities::Log::WARN);
        ASSERT_TRUE(saved->save(path));
        // A dynamic name's nodes in the property tree carry its line break as well.
        EXPECT_FALSE(log.linesWith("Not saving ").empty());
        EXPECT_EQ(log.linesWith("Not saving ").size(), log.linesWith("WARN").size());
        EXPECT_EQ(readFile(path).find("elsewhere.log"), std::string::npos);

        UserProperties reread;
        ASSERT_TRUE(reread.load(path));
        EXPECT_EQ(reread.getPropertyValue("Log.Filename"), UserProperties().getPropertyValue("Log.Filename"));
        EXPECT_EQ(reread.getPropertyValue("Log.Level"), "WARN");
        for (const auto& entry : reread.properties()) {
            EXPECT_TRUE(saved->doesPropertyExist(entry.first)) << entry.first << " came from nowhere";
        }
    }
}

TEST_F(UserPropertiesTest, SaveAndLoadRefuseWhatIsNoRegularFileAndLeaveTheOldFileWhole)
{
    const std::string folder = SettingsTestEnvironment::makeScratchFolder();
    LogCapture log(Utilities::Log::DEBUG);
    EXPECT_FALSE(m_table->save(folder));
    EXPECT_FALSE(m_table->save(folder + "/missing/file"));
    EXPECT_FALSE(m_table->save("/dev/null"));
    writeFile(folder + "/target", "kept\n");
    std::filesystem::create_symlink(folder + "/target", folder + "/link");
    EXPECT_FALSE(m_table->save(folder + "/link"));
    EXPECT_EQ(readFile(folder + "/target"), "kept\n");
    EXPECT_GE(log.linesWith("ERROR").size(), 4u);

    EXPECT_FALSE(m_table->load(folder));
    EXPECT_FALSE(m_table->load(folder + "/absent"));
    EXPECT_FALSE(m_table->load("/dev/zero"));
}

TEST_F(UserPropertiesTest, PrintingListsSettingsWithoutSecretsOrUntouchedDeprecatedOnes)
{
    m_table->setProperty("Session.1.Password", "hunter2", IProperty::CODE);
    {
        LogCapture quiet(Utilities::Log::WARN);
        UserProperties::printProperties();
        EXPECT_TRUE(quiet.lines().empty());
    }
    LogCapture log(Utilities::Log::INFO);
    UserProperties::printProperties();
    EXPECT_TRUE(log.anyLineHolds("Properties file used: " + Receiver::Globals::propertiesConfigFile));
    EXPECT_TRUE(log.anyLineHolds("Telvane.Network.Port=42966 Source: DEFAULT [Not saved] [Mutable]"));
    EXPECT_TRUE(log.anyLineHolds("Telvane.Stats.IsColorizerEnabled=0 Source: DEFAULT [Not saved] [Immutable]"));
    EXPECT_FALSE(log.anyLineHolds("Password"));
    EXPECT_FALSE(log.anyLineHolds("hunter2"));
    EXPECT_FALSE(log.anyLineHolds("IsMorvelMonitorEnabled"));

    m_table->setPropertyValue("IsMorvelMonitorEnabled", "1", IProperty::ADMIN_CONFIG);
    log.clear();
    UserProperties::printProperties();
    EXPECT_TRUE(log.anyLineHolds("[DEPRECATED] Telvane.IsMorvelMonitorEnabled=1 Source: ADMIN_CONFIG"));
}

TEST_F(UserPropertiesTest, TypedGlobalAccessorsGiveZeroForUnknownNames)
{
    EXPECT_EQ(UserProperties::get<int>("No.Such.Key"), 0);
    EXPECT_EQ(UserProperties::get<int>("ConnectionWarningColor"), static_cast<int>(0x80b40000u));
    EXPECT_TRUE(UserProperties::get<bool>("IsSnapEnabled"));
    UserProperties::set<int>("Network.Port", 1000, IProperty::USER_INTERACTION);
    EXPECT_EQ(UserProperties::get<int>("Network.Port"), 1000);
    UserProperties::set<int>("No.Such.Key", 1, IProperty::USER_INTERACTION);
    EXPECT_EQ(UserProperties::getDefaultValue<int>("Network.Port"), 42966);
    EXPECT_EQ(UserProperties::getDefaultValue<QString>("WindowMode"), QString("windowed"));
    EXPECT_EQ(UserProperties::getPropertyObject("No.Such.Key"), nullptr);
    EXPECT_EQ(UserProperties::getPropertyObject("Network.Port"), (*m_table)["Network.Port"]);
}

TEST_F(UserPropertiesTest, PasswordScramblerKeyComesFromTheSetting)
{
    const std::string password = "s3cret";
    const auto encoded = [&](unsigned char key) {
        std::string bytes;
        for (char c : password) {
            bytes += static_cast<char>(static_cast<unsigned char>(c) ^ key);
        }
        return Receiver::createPasswordScrambler(L"XOR")->toHexString(bytes);
    };
    EXPECT_EQ(UserProperties::passwordScramblerKey(), 0x5C);
    auto scrambler = Receiver::createPasswordScrambler(L"XOR");
    EXPECT_EQ(scrambler->decryptToString(scrambler->unhexString(encoded(0x5C))), password);

    m_table->setPropertyValue(Receiver::PASSWORD_SCRAMBLER_KEY_PROPERTY, "17", IProperty::ADMIN_CONFIG);
    scrambler = Receiver::createPasswordScrambler(L"XOR");
    EXPECT_EQ(scrambler->decryptToString(scrambler->unhexString(encoded(17))), password);

    LogCapture log(Utilities::Log::DEBUG);
    m_table->setPropertyValue(Receiver::PASSWORD_SCRAMBLER_KEY_PROPERTY, "300", IProperty::ADMIN_CONFIG);
    EXPECT_EQ(UserProperties::passwordScramblerKey(), 0x5C);
    EXPECT_TRUE(log.anyLineHolds("must be a number from 0 to 255"));
}

} // namespace
