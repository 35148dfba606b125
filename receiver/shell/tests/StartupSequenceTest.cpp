#include "receiver/globals/Globals.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/testing/LogCapture.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using Receiver::UserProperties;
using Utilities::IProperty;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

QString archived(const char* key)
{
    QSettings archive(QSettings::UserScope, "Tavix", "telvane");
    return archive.value(key).toString();
}

bool inArchive(const char* key)
{
    QSettings archive(QSettings::UserScope, "Tavix", "telvane");
    return archive.contains(key);
}

// Start-up as the program runs it, on a fresh settings table, a private archive and files in a
// scratch folder; the administrator's file is named through the shell's global as in production.
class StartupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_folder = SettingsTestEnvironment::makeScratchFolder();
        m_savedConfigFile = Receiver::Globals::propertiesConfigFile;
        Receiver::Globals::propertiesConfigFile = m_folder + "/telvaneconfig";
        m_table = Receiver::initializePropertiesSystem();
    }
    void TearDown() override
    {
        Receiver::Globals::propertiesConfigFile = m_savedConfigFile;
        PropertiesGlobalAccessor::ClearInstance();
    }

    void seedArchive(const std::vector<std::pair<const char*, const char*>>& entries)
    {
        QSettings archive(QSettings::UserScope, "Tavix", "telvane");
        for (const auto& entry : entries) {
            archive.setValue(entry.first, QString(entry.second));
        }
        archive.sync();
    }

    void start(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "/bin/telvane");
        std::vector<const char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        Receiver::parseProperties(m_table, static_cast<std::uint32_t>(argv.size()), argv.data());
    }

    std::string value(const std::string& key) const { return m_table->getPropertyValue(key); }

    std::string m_folder;
    std::string m_savedConfigFile;
    std::shared_ptr<UserProperties> m_table;
};

// A connection file's names come from outside: one of fifty thousand digits is refused by its
// length with a WARN line (it once overflowed the stack at start), one just under the limit is a
// session's setting like any other.
TEST_F(StartupSequenceTest, ALongNameInAConnectionFileIsRefusedByItsLength)
{
    const std::string underLimit = "Session." + std::string(980, '3') + ".Hostname";
    writeFile(m_folder + "/long.telvane", "Telvane.Session." + std::string(50000, '1') + ".Hostname=x\nTelvane." +
                                              underLimit + "=near\nTelvane.Session.0.Hostname=server\n");
    LogCapture log(Utilities::Log::WARN);
    start({});
    Receiver::parseConnectionFile(m_table, m_folder + "/long.telvane");
    EXPECT_EQ(value("Session.0.Hostname"), "server");
    EXPECT_EQ(value(underLimit), "near");
    EXPECT_EQ(log.linesWith("characters exceeds the limit of 1024").size(), 1u);
}

TEST_F(StartupSequenceTest, SourcesApplyInOrderUnderTheAdministratorsLocks)
{
    writeFile(m_folder + "/telvaneconfig", "Telvane.Audio.IsMutable=0\n"
                                           "Telvane.Network.Port=5000\n"
                                           "Telvane.ImageCodec.Quality=70\n"
                                           "Telvane.Log.Filename=/admin/tl.log\n");
    seedArchive({{"Telvane.RecentSenders", "host1"},
                 {"Telvane.Log.Level", "ERROR"},
                 {"Telvane.Network.Port", "1"},
                 {"Telvane.Audio.IsEnabled", "0"},
                 {"Telvane.IsMorvelMonitorEnabled", "1"},
                 {"Telvane.Network.Timeout.Error", "1234"},
                 {"Telvane.Session.1.Hostname", "old-host"},
                 {"Telvane.Unrelated.Key", "x"}});
    writeFile(m_folder + "/user.cfg", "Telvane.ImageCodec.Quality=80\nTelvane.Log.Filename=/user/tl.log\n");
    writeFile(m_folder + "/desktop.telvane", "Telvane.Log.Filename=/evil/tl.log\n"
                                             "Telvane.EnableLegacySecurity=1\n"
                                             "Telvane.Session.0.Hostname=server\n");

    LogCapture log(Utilities::Log::DEBUG);
    start({"Telvane.Log.Level=WARN", "Telvane.Audio.Quality=2", "-config", m_folder + "/user.cfg"});
    Receiver::parseConnectionFile(m_table, m_folder + "/desktop.telvane");

    // The administrator's locks hold against the archive and the command line.
    EXPECT_EQ(value("Audio.IsEnabled"), "1");
    EXPECT_EQ(value("Audio.Quality"), "1");
    // Archive values apply to saved settings only.
    EXPECT_EQ(value("Network.Port"), "5000");
    EXPECT_EQ(value("RecentSenders"), "host1");
    EXPECT_EQ(m_table->getProperty("RecentSenders")->getSource(), IProperty::ARCHIVE);
    EXPECT_EQ(value("Network.Timeout.Error"), "1234");
    // Later sources win where they may.
    EXPECT_EQ(value("Log.Level"), "WARN");
    EXPECT_EQ(value("ImageCodec.Quality"), "80");
    EXPECT_EQ(value("Log.Filename"), "/user/tl.log");
    EXPECT_EQ(Receiver::Globals::propertiesConfigFile, m_folder + "/telvaneconfig");
    // The connection file may not move the log or weaken TLS, but sets the session.
    EXPECT_EQ(value("EnableLegacySecurity"), "0");
    EXPECT_EQ(value("Session.0.Hostname"), "server");
    EXPECT_EQ(log.linesWith("Ignoring Telvane.Log.Filename in the connection file").size(), 1u);
    EXPECT_FALSE(log.anyLineHolds("/evil/tl.log"));

    // What this run's command line and files gave is not the user's choice: the archive keeps what
    // the user chose before, and what came before the trackers is not written back either.
    EXPECT_EQ(archived("Telvane.Log.Level"), "ERROR");
    EXPECT_FALSE(inArchive("Telvane.ImageCodec.Quality"));
    EXPECT_EQ(archived("Telvane.RecentSenders"), "host1");
    EXPECT_FALSE(inArchive("Telvane.Log.Filename.IsMutable"));
    // The user's own changes are kept, whatever gave the value before.
    m_table->setPropertyValue("RecentSenders", "host2 host1", IProperty::USER_INTERACTION);
    EXPECT_EQ(archived("Telvane.RecentSenders"), "host2 host1");
    m_table->setPropertyValue("Log.Level", "DEBUG", IProperty::USER_INTERACTION);
    EXPECT_EQ(archived("Telvane.Log.Level"), "DEBUG");

    // The clean-up removes deprecated and unsaved keys, and leaves keys that name nothing.
    EXPECT_FALSE(inArchive("Telvane.IsMorvelMonitorEnabled"));
    EXPECT_FALSE(inArchive("Telvane.Network.Port"));
    EXPECT_FALSE(inArchive("Telvane.Session.1.Hostname"));
    EXPECT_TRUE(inArchive("Telvane.Unrelated.Key"));
    EXPECT_TRUE(inArchive("Telvane.Network.Timeout.Error"));

    // What start-up built survives a save and a load into a fresh table.
    const std::string saved = m_folder + "/saved.properties";
    ASSERT_TRUE(m_table->save(saved));
    UserProperties copy;
    ASSERT_TRUE(copy.load(saved));
    for (const char* key : {"RecentSenders", "Log.Level", "ImageCodec.Quality", "Network.Port", "Session.0.Hostname"}) {
        EXPECT_EQ(copy.getPropertyValue(key), value(key)) << key;
    }
}

TEST_F(StartupSequenceTest, ABareConnectionFileIsRestrictedButTheSameFileNamedWithConfigIsNot)
{
    const std::string file = m_folder + "/connection.telvane";
    writeFile(file, "Telvane.Directory=/etc/passwd\n"
                    "Telvane.Network.CertificateVerification.CheckName=0\n"
                    "Telvane.Network.Certificate.VerificationPolicy=Accept\n"
                    "Telvane.Network.CertificateVerification.CA.Path.IsMutable=0\n"
                    "Telvane.Program.Automation.Ice.ProxyFile=/tmp/endpoint\n"
                    "Telvane.Session.0.Hostname=server\n");
    {
        LogCapture log(Utilities::Log::DEBUG);
        start({file});
        EXPECT_EQ(value("Properties.ConfigFile"), file);
        EXPECT_EQ(value("Directory"), "directory.txt");
        EXPECT_EQ(value("Network.CertificateVerification.CheckName"), "1");
        EXPECT_EQ(value("Network.Certificate.VerificationPolicy"), "Prompt");
        EXPECT_EQ(value("Network.CertificateVerification.CA.Path.IsMutable"), "1");
        EXPECT_EQ(value("Program.Automation.Ice.ProxyFile"), "");
        EXPECT_EQ(value("Session.0.Hostname"), "server");
        EXPECT_EQ(log.linesWith("a connection file may not set it").size(), 5u);
        EXPECT_FALSE(log.anyLineHolds("/etc/passwd"));
        EXPECT_FALSE(log.anyLineHolds("Accept"));
    }

    PropertiesGlobalAccessor::ClearInstance();
    m_table = Receiver::initializePropertiesSystem();
    start({"-config", file});
    EXPECT_EQ(value("Directory"), "/etc/passwd");
    EXPECT_EQ(value("Network.CertificateVerification.CheckName"), "0");
    EXPECT_EQ(value("Session.0.Hostname"), "server");
}

TEST_F(StartupSequenceTest, BrokenSourcesAreReportedAndTheRestStillApplies)
{
    const char raw[] = "[General\nTelvane.RecentSenders=evil\n\xff\x00\x01";
    const QByteArray corrupt(raw, sizeof(raw) - 1);
    {
        QSettings archive(QSettings::UserScope, "Tavix", "telvane");
        archive.setValue("Telvane.Log.Level", "WARN");
        archive.sync();
    }
    {
        QFile file(SettingsTestEnvironment::archiveFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(corrupt);
    }
    writeFile(m_folder + "/telvaneconfig", "Telvane.Network.Port=5000\nthis line has no equals sign\n");
    std::filesystem::create_directory(m_folder + "/folder.cfg");

    LogCapture log(Utilities::Log::DEBUG);
    start({"Telvane.ImageCodec.Quality=90", "-config", m_folder + "/folder.cfg"});

    EXPECT_TRUE(log.anyLineHolds("The user settings archive"));
    EXPECT_TRUE(log.anyLineHolds("is malformed"));
    EXPECT_TRUE(log.anyLineHolds("Ignoring ill-formed line 2 of " + m_folder + "/telvaneconfig"));
    EXPECT_TRUE(log.anyLineHolds(m_folder + "/folder.cfg is not a regular file"));
    EXPECT_EQ(value("RecentSenders"), "");
    EXPECT_EQ(value("Log.Level"), "DEBUG");
    EXPECT_EQ(value("Network.Port"), "5000");
    EXPECT_EQ(value("ImageCodec.Quality"), "90");

    QFile backup(SettingsTestEnvironment::archiveFile() + ".corrupt");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), corrupt);
}

// A connection file is outside input whether the command line or the desktop hands it over: only
// its safe settings apply, a refused key is logged by name, and a file that is no regular file or is
// too large is refused whole.
struct HostileFile {
    const char* name;
    // Makes the file (a path ending ".telvane") in the folder and returns its path.
    std::function<std::string(const std::string& folder)> make;
    bool fromDesktop;
    // Whether the file's safe line applies.
    bool safeLineApplies;
    const char* logged;
};

void PrintTo(const HostileFile& file, std::ostream* out)
{
    *out << file.name;
}

const std::string SAFE_LINE = "Telvane.ImageCodec.Quality=77\n";
const std::string UNSAFE_LINES = "Telvane.EnableLegacySecurity=1\n"
                                 "Telvane.Log.Filename=/tmp/elsewhere.log\n"
                                 "Telvane.Network.CertificateVerification.CA.Path=/tmp/evil-ca.pem\n"
                                 "Telvane.Program.Automation.Ice.ProxyFile=/tmp/endpoint\n"
                                 "Telvane.Properties.ConfigFile=/tmp/other.cfg\n";

std::string written(const std::string& path, const std::string& text)
{
    writeFile(path, text);
    return path;
}

const HostileFile HOSTILE_FILES[] = {
    {"unsafeKeys", [](const std::string& f) { return written(f + "/a.telvane", UNSAFE_LINES + SAFE_LINE); }, false,
     true, "a connection file may not set it"},
    {"unsafeKeysFromDesktop", [](const std::string& f) { return written(f + "/a.telvane", UNSAFE_LINES + SAFE_LINE); },
     true, true, "a connection file may not set it"},
    {"huge",
     [](const std::string& f) {
         return written(f + "/big.telvane",
                        SAFE_LINE + std::string(Receiver::MAX_CONNECTION_FILE_BYTES, '#') + "\n" + UNSAFE_LINES);
     },
     false, false, "over the limit of 1048576"},
    {"binary",
     [](const std::string& f) {
         using namespace std::string_literals;
         std::string text = "\xff\xfe\x00\x01Telvane.EnableLegacySecurity=1\n"s;
         text += "\x00\x00\x00\n"s + SAFE_LINE +
                 "Telvane.Log.Level=\x00"
                 "DEBUG\n"s;
         for (int i = 0; i < 4096; ++i) {
             text += static_cast<char>((i * 131) % 256);
         }
         return written(f + "/bin.telvane", text + "\n" + UNSAFE_LINES);
     },
     false, true, "a connection file may not set it"},
    {"symlinkToDevice",
     [](const std::string& f) {
         std::filesystem::create_symlink("/dev/zero", f + "/zero.telvane");
         return f + "/zero.telvane";
     },
     true, false, "is not a regular file"},
    {"symlinkToFile",
     [](const std::string& f) {
         written(f + "/target.cfg", UNSAFE_LINES + SAFE_LINE);
         std::filesystem::create_symlink(f + "/target.cfg", f + "/link.telvane");
         return f + "/link.telvane";
     },
     false, true, "a connection file may not set it"},
};

class HostileConnectionFileTest : public StartupSequenceTest, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostileConnectionFileTest, OnlySafeSettingsApplyAndTheRefusalIsLogged)
{
    const HostileFile& c = GetParam();
    const std::string path = c.make(m_folder);
    const std::string qualityBefore = value("ImageCodec.Quality");
    LogCapture log(Utilities::Log::DEBUG);
    if (c.fromDesktop) {
        start({});
        Receiver::parseConnectionFile(m_table, path);
    } else {
        start({path});
    }
    EXPECT_EQ(value("ImageCodec.Quality"), c.safeLineApplies ? "77" : qualityBefore);
    EXPECT_EQ(value("EnableLegacySecurity"), "0");
    EXPECT_NE(value("Log.Filename"), "/tmp/elsewhere.log");
    EXPECT_EQ(value("Network.CertificateVerification.CA.Path"), "");
    EXPECT_EQ(value("Program.Automation.Ice.ProxyFile"), "");
    EXPECT_TRUE(log.anyLineHolds(c.logged)) << c.logged;
    EXPECT_FALSE(log.anyLineHolds("/tmp/evil-ca.pem"));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileConnectionFileTest, ::testing::ValuesIn(HOSTILE_FILES),
                         [](const ::testing::TestParamInfo<HostileFile>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

struct StrangersLine {
    std::string line;
    // The setting it names, read back after start-up.
    const char* key;
    // What it holds afterwards: the line's value when the line applies, else what it held before.
    bool applies;
    // For a setting that start-up itself sets, what a refused line leaves it at.
    const char* leftAt = nullptr;
};

using namespace std::string_literals;

// A file handed to the user by someone else: it may say where and how to connect, never what the
// user's devices, log and resources do, nor lock any setting against the user. It sets none of the
// start-up switches, which are the command line's (so it cannot make the program print its usage or
// version and quit), nor the user's secrets and identity. A line whose text holds a NUL byte is
// refused whole rather than kept cut or uncut.
const StrangersLine STRANGERS_LINES[] = {
    {"Telvane.IsMutable=0", nullptr, false},
    {"Telvane.Audio.IsMutable=0", nullptr, false},
    {"Telvane.Mic.IsEnabled.IsMutable=0", nullptr, false},
    {"Telvane.Mic.IsEnabled=1", "Mic.IsEnabled", false},
    {"Telvane.Usb.IsEnabled=0", "Usb.IsEnabled", false},
    {"Telvane.Clipboard.IsEnabled=0", "Clipboard.IsEnabled", false},
    {"Telvane.Log.Level=DEBUG", "Log.Level", false},
    {"Telvane.Log.MaxFileSize=99999999", "Log.MaxFileSize", false},
    {"Telvane.Log.IsFileLoggerEnabled=0", "Log.IsFileLoggerEnabled", false},
    {"Telvane.Session.NumSessions=100000", "Session.NumSessions", false},
    {"Telvane.Session.3.Clipboard.IsEnabled=1", nullptr, false},
    {"Telvane.Session.3.Hostname=host.example", "Session.3.Hostname", true},
    {"Telvane.Network.Port=5000", "Network.Port", true},
    {"Telvane.ImageCodec.Quality=77", "ImageCodec.Quality", true},
    {"Telvane.Experience.Mode=AdjustBandwidth", "Experience.Mode", true},
    {"Telvane.Display.0.Width=1920", "Display.0.Width", true},
    {"Telvane.Program.Print.Help=1", "Program.Print.Help", false, "0"},
    {"Telvane.Program.Print.Version=1", "Program.Print.Version", false, "0"},
    {"Telvane.Program.Splash.Enabled=1", "Program.Splash.Enabled", false, "0"},
    {"Telvane.Program.RegisterComServer=1", "Program.RegisterComServer", false, "0"},
    {"Telvane.Program.X11.EnableXIM=1", "Program.X11.EnableXIM", false, "0"},
    {"Telvane.Program.Path=/tmp/elsewhere", "Program.Path", false, "/bin/telvane"},
    {"Telvane.Security.PasswordScramblerKey=7", "Security.PasswordScramblerKey", false},
    {"Telvane.AuthenticatorId=Other", "AuthenticatorId", false},
    {"Telvane.ParentProcessId=1", "ParentProcessId", false},
    {"Telvane.Session.4.Hostname=good.example.com\0.evil.example"s, nullptr, false},
    {"Telvane.Session.4.Port=\0"s
     "5900",
     nullptr, false},
};

} // namespace

TEST_F(StartupSequenceTest, AStrangersConnectionFileSaysOnlyWhereAndHowToConnect)
{
    std::string text;
    std::map<std::string, std::string> before;
    for (const auto& c : STRANGERS_LINES) {
        text += c.line + "\n";
        if (c.key != nullptr && m_table->doesPropertyExist(c.key)) {
            before[c.key] = value(c.key);
        }
    }
    const std::string path = m_folder + "/handed.telvane";
    writeFile(path, text);
    LogCapture log(Utilities::Log::DEBUG);
    start({path});

    for (const auto& c : STRANGERS_LINES) {
        const std::string line = c.line;
        const std::string name = line.substr(0, line.find('='));
        EXPECT_EQ(log.anyLineHolds("Ignoring " + name + " in the connection file"), !c.applies) << c.line;
        if (c.key == nullptr) {
            continue;
        }
        ASSERT_TRUE(m_table->doesPropertyExist(c.key)) << c.line;
        const std::string refusedValue = c.leftAt != nullptr ? c.leftAt : before[c.key];
        EXPECT_EQ(value(c.key), c.applies ? line.substr(line.find('=') + 1) : refusedValue) << c.line;
    }
    EXPECT_FALSE(m_table->doesPropertyExist("Session.3.Clipboard.IsEnabled"));
    EXPECT_FALSE(m_table->doesPropertyExist("Session.4.Hostname"));
    EXPECT_FALSE(m_table->doesPropertyExist("Session.4.Port"));
    EXPECT_EQ(log.linesWith("holds a NUL byte").size(), 2u);
    EXPECT_FALSE(log.anyLineHolds("evil.example"));
    for (const char* key : {"Telvane", "Telvane.Audio", "Telvane.Mic.IsEnabled", "Telvane.ImageCodec.Quality"}) {
        EXPECT_TRUE(m_table->getProperty(key)->isMutable()) << key;
    }
    // The user's own change still applies.
    m_table->setPropertyValue("Telvane.Audio.IsEnabled", "0", IProperty::USER_INTERACTION);
    EXPECT_EQ(value("Audio.IsEnabled"), "0");
}
