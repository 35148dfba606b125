#include "receiver/gestures/GestureToActionConfigRestorer.h"
#include "receiver/gestures/GestureToActionStorage.h"
#include "receiver/gestures/testing/GestureFiles.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Receiver {
namespace {

using Testing::readAll;
using Testing::writeAll;

class GestureToActionConfigRestorerTest : public ::testing::Test {
protected:
    GestureToActionConfigRestorerTest() : m_folder("gesture-restore") {}

    std::string path(const std::string& name) const { return m_folder.path() + "/" + name; }

    Utilities::Testing::ProcessScratchFolder m_folder;
    GestureToActionConfigRestorer m_restorer;
    Utilities::Testing::LogCapture m_log;
};

TEST_F(GestureToActionConfigRestorerTest, RestoreFailsAndLeavesTheFile)
{
    std::ofstream(path("GestureToActionConfig.xml")) << "mine";
    try {
        m_restorer.restoreDefaultConfigFile(m_folder.path(), "GestureToActionConfig.xml",
                                            "DefaultGestureToActionConfig.xml");
        FAIL() << "restore succeeded";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "GesturetoActionConfigRestorer::getDefaultConfigFilePath - Not implemented");
    }
    EXPECT_TRUE(m_log.anyLineHolds("INFO  - Receiver::GestureToActionConfigRestorer::restoreDefaultConfigFile"));
    EXPECT_EQ(readAll(path("GestureToActionConfig.xml")), "mine");
}

TEST_F(GestureToActionConfigRestorerTest, StorageResetPassesTheFailureOnAndKeepsCollections)
{
    GestureToActionStorage storage;
    storage.setConfigFilePath(m_folder.path());
    GestureList gestures = {{"G", "Tap", 1}};
    ActionList actions;
    MappingTable mappings;
    EXPECT_THROW(storage.resetMappingsToDefaults(gestures, actions, mappings), Utilities::Exception);
    EXPECT_EQ(gestures.size(), 1u);
}

TEST_F(GestureToActionConfigRestorerTest, CreateDirectoryStructure)
{
    std::ofstream(path("plain")) << "x";
    EXPECT_TRUE(m_restorer.createDirectoryStructure(path("plain")));
    EXPECT_TRUE(std::filesystem::is_regular_file(path("plain")));
    EXPECT_EQ(readAll(path("plain")), "x");

    EXPECT_TRUE(m_restorer.createDirectoryStructure(path("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(path("a/b/c")));

    EXPECT_FALSE(m_restorer.createDirectoryStructure(path("plain/below")));
    EXPECT_TRUE(m_log.anyLineHolds(
        "GestureToActionConfigRestorer::createDirectoryStructure - could not create directory structure: "));
}

TEST_F(GestureToActionConfigRestorerTest, CreateConfigFile)
{
    std::ofstream(path("default.xml"), std::ios::binary) << "line\r\nnext\n";
    std::ofstream(path("empty.xml"));

    std::ifstream copied(path("default.xml"), std::ios::binary);
    m_restorer.createConfigFile(copied, path("config.xml"));
    EXPECT_FALSE(copied.is_open());
    EXPECT_EQ(readAll(path("config.xml")), "line\r\nnext\n");

    std::ifstream empty(path("empty.xml"), std::ios::binary);
    m_restorer.createConfigFile(empty, path("config.xml"));
    EXPECT_TRUE(std::filesystem::exists(path("config.xml")));
    EXPECT_EQ(readAll(path("config.xml")), "");

    std::ifstream kept(path("default.xml"), std::ios::binary);
    m_restorer.createConfigFile(kept, path("missing/config.xml"));
    EXPECT_TRUE(kept.is_open());
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
    EXPECT_TRUE(m_log.anyLineHolds("GestureToActionConfigRestorer::createConfigFile - could not write XML config "
                                   "file at " +
                                   path("missing/config.xml")));
}

} // namespace
} // namespace Receiver
