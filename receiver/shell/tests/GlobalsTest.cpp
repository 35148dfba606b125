#include "receiver/globals/Globals.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace G = Receiver::Globals;

// Run in a child process with a fresh HOME: prints every path the program derives from it, one
// "name=value" a line, so the parent can check them as they were set at static initialisation.
TEST(GlobalsChild, PrintPaths)
{
    if (std::getenv("TELVANE_GLOBALS_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as the child of GlobalsEnvironmentTest.EveryPathUnderHome";
    }
    const G::HostFolders folders = G::hostFolders();
    std::cout << "HOME_PATH=" << G::HOME_PATH << "\n"
              << "CONFIG_PATH=" << G::CONFIG_PATH << "\n"
              << "LOG_PATH=" << G::LOG_PATH << "\n"
              << "KEYBOARD_MAP_PATH=" << G::KEYBOARD_MAP_PATH << "\n"
              << "propertiesConfigFile=" << G::propertiesConfigFile << "\n"
              << "iceConfigFile=" << G::iceConfigFile << "\n"
              << "userApplicationSupport=" << folders.userApplicationSupport << "\n"
              << "userPreferences=" << folders.userPreferences << "\n";
}

namespace {

struct Row {
    const char* name;
    std::string expected;
};

// One environment of the child: XDG variables as "NAME=value" relative to the fresh HOME ("~" in a
// value stands for it), and every path expected with that HOME.
struct EnvironmentCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> variables;
    std::vector<Row> (*expected)(const std::string& home);
};

void PrintTo(const EnvironmentCase& environment, std::ostream* out)
{
    *out << environment.name;
}

std::vector<Row> defaults(const std::string& h)
{
    // The administrator's folder is system-wide: never below the user's HOME.
    return {{"HOME_PATH", h},
            {"CONFIG_PATH", "/etc/xdg/Tavix/telvane/"},
            {"KEYBOARD_MAP_PATH", "/etc/xdg/Tavix/telvane/"},
            {"propertiesConfigFile", "/etc/xdg/Tavix/telvane/telvaneconfig"},
            {"iceConfigFile", "/etc/xdg/Tavix/telvane/iceconfig"},
            {"LOG_PATH", h + ".local/state/Tavix/telvane/"},
            {"userApplicationSupport", h + ".local/share/"},
            {"userPreferences", h + ".config/"}};
}

std::vector<Row> redirected(const std::string& h)
{
    return {{"HOME_PATH", h},
            {"CONFIG_PATH", h + "sys/Tavix/telvane/"},
            {"propertiesConfigFile", h + "sys/Tavix/telvane/telvaneconfig"},
            {"iceConfigFile", h + "sys/Tavix/telvane/iceconfig"},
            {"LOG_PATH", h + "state/Tavix/telvane/"},
            {"userApplicationSupport", h + "data/"},
            {"userPreferences", h + "cfg/"}};
}

std::vector<Row> relativeIgnored(const std::string& h)
{
    return {{"CONFIG_PATH", "/etc/xdg/Tavix/telvane/"}, {"LOG_PATH", h + ".local/state/Tavix/telvane/"}};
}

std::vector<Row> userFolderNotAdmin(const std::string& h)
{
    // A search path that starts with the user's own folder still gives the system one.
    return {{"CONFIG_PATH", h + "sys/Tavix/telvane/"}, {"userPreferences", h + "cfg/"}};
}

class GlobalsEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

} // namespace

TEST_P(GlobalsEnvironmentTest, EveryPathUnderHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString() + "/";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        env.remove(name);
    }
    for (const auto& variable : GetParam().variables) {
        std::string value = variable.second;
        for (std::size_t at; (at = value.find('~')) != std::string::npos;) {
            value.replace(at, 1, h);
        }
        env.insert(variable.first, QString::fromStdString(value));
    }
    env.insert("HOME", home.path());
    env.insert("TELVANE_GLOBALS_CHILD", "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start("/proc/self/exe", {"--gtest_filter=GlobalsChild.PrintPaths"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const std::string out = child.readAllStandardOutput().toStdString();

    for (const Row& row : GetParam().expected(h)) {
        EXPECT_NE(out.find(std::string(row.name) + "=" + row.expected + "\n"), std::string::npos)
            << row.name << " in:\n"
            << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, GlobalsEnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"Defaults", {}, defaults},
        EnvironmentCase{"Redirected",
                        {{"XDG_CONFIG_HOME", "~cfg"},
                         {"XDG_CONFIG_DIRS", "~sys:/etc/xdg"},
                         {"XDG_DATA_HOME", "~data"},
                         {"XDG_STATE_HOME", "~state"}},
                        redirected},
        EnvironmentCase{"RelativeIgnored", {{"XDG_CONFIG_DIRS", "etc"}, {"XDG_STATE_HOME", "state"}}, relativeIgnored},
        EnvironmentCase{
            "UserFolderNotAdmin", {{"XDG_CONFIG_HOME", "~cfg"}, {"XDG_CONFIG_DIRS", "~cfg:~sys"}}, userFolderNotAdmin}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.name); });

TEST(GlobalsTest, LogPathDoesNotFollowALaterHome)
{
    const std::string before = G::LOG_PATH;
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/nonexistent-later-home");
    EXPECT_EQ(G::hostFolders().home, "/nonexistent-later-home/");
    EXPECT_EQ(G::LOG_PATH, before);
    qputenv("HOME", saved);
}

TEST(GlobalsTest, NamesAndFlags)
{
    EXPECT_EQ(G::HOTKEYS_TEXT,
              "M: Display this control panel\nN: Minimize the Receiver window\nC: Close the Receiver window\n");
    EXPECT_EQ(G::LOG_FILE, "tl.log");
    EXPECT_EQ(G::KEYBOARD_MAP_FILE, "keymapoverride");
    EXPECT_EQ(G::RESOURCES_PATH, "/../Resources/");
    EXPECT_EQ(G::APPLICATION_PATH, ".");
    EXPECT_TRUE(G::isShowSplash.load());
    EXPECT_TRUE(G::isShowGuiDialogs.load());
    EXPECT_FALSE(G::isWriteEndpointToFile);
    EXPECT_FALSE(G::directoryModeReceiver);
    EXPECT_TRUE(G::directoryLocations.empty());
}
