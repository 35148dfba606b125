#include "receiver/shell/Globals.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace G = Receiver::Globals;

// Run in a child process with a fresh HOME: prints every path the program derives from it, one
// "name=value" a line, so the parent can check them as they were set at static initialisation.
TEST(GlobalsChild, PrintPaths)
{
    if (std::getenv("TELVANE_GLOBALS_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as the child of GlobalsTest.EveryPathUnderHome";
    }
    std::cout << "HOME_PATH=" << G::HOME_PATH << "\n"
              << "CONFIG_PATH=" << G::CONFIG_PATH << "\n"
              << "LOG_PATH=" << G::LOG_PATH << "\n"
              << "KEYBOARD_MAP_PATH=" << G::KEYBOARD_MAP_PATH << "\n"
              << "propertiesConfigFile=" << G::propertiesConfigFile << "\n"
              << "iceConfigFile=" << G::iceConfigFile << "\n";
}

TEST(GlobalsTest, EveryPathUnderHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        env.remove(name);
    }
    env.insert("HOME", home.path());
    env.insert("TELVANE_GLOBALS_CHILD", "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start("/proc/self/exe", {"--gtest_filter=GlobalsChild.PrintPaths"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const std::string out = child.readAllStandardOutput().toStdString();
    const std::string h = home.path().toStdString() + "/";

    struct Row {
        const char* name;
        std::string expected;
    };
    const Row rows[] = {
        {"HOME_PATH", h},
        {"CONFIG_PATH", h + ".config/Tavix/telvane/"},
        {"LOG_PATH", h + ".local/share/Tavix/telvane/"},
        {"KEYBOARD_MAP_PATH", h + ".config/Tavix/telvane/"},
        {"propertiesConfigFile", h + ".config/Tavix/telvane/telvaneconfig"},
        {"iceConfigFile", h + ".config/Tavix/telvane/iceconfig"},
    };
    for (const Row& row : rows) {
        EXPECT_NE(out.find(std::string(row.name) + "=" + row.expected + "\n"), std::string::npos)
            << row.name << " in:\n" << out;
    }
}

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
