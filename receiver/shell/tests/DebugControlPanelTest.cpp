#include "receiver/shell/DebugControlPanel.h"

#include "utilities/LibraryLoader/testing/ScratchFolder.h"
#include "utilities/Log/testing/LogCapture.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
std::vector<std::string> g_events;
}

// Called by the test panel library, which finds it in this program.
extern "C" __attribute__((visibility("default"))) void debugPanelTestRecord(const char* event)
{
    g_events.emplace_back(event);
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DebugControlPanelTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    void TearDown() override { Receiver::g_controlPanel.reset(); }

    std::filesystem::path place(const char* library)
    {
        return m_scratch.place(library, "DebugPlugins/libDebugControlPanel.dylib");
    }
    std::string folder() const { return m_scratch.path().string(); }

    static bool isOpen(const std::filesystem::path& path)
    {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }

    Utilities::Testing::ScratchFolder m_scratch;
    Utilities::Testing::LogCapture m_log;
};

TEST_F(DebugControlPanelTest, APanelBesideTheProgramIsSetUpAndFreedByItsLibrary)
{
    const auto path = place(TEST_PANEL_LIBRARY);
    Receiver::loadDebugControlPanel(folder());
    ASSERT_NE(Receiver::g_controlPanel, nullptr);
    EXPECT_THAT(g_events, ElementsAre("setUp " + folder() + " with statistics"));
    EXPECT_TRUE(m_log.anyLineHolds("ReceiverApplication::run - loaded debug control panel"));

    Receiver::g_controlPanel.reset();
    EXPECT_THAT(g_events, ElementsAre("setUp " + folder() + " with statistics", "destroyed"));
    EXPECT_FALSE(isOpen(path));
}

TEST_F(DebugControlPanelTest, WithoutThePanelNothingHappensAndNothingIsLogged)
{
    Receiver::loadDebugControlPanel(folder());
    EXPECT_EQ(Receiver::g_controlPanel, nullptr);
    EXPECT_THAT(m_log.lines(), IsEmpty());
}

TEST_F(DebugControlPanelTest, APanelLibraryWithoutTheCreatingExportIsIgnoredSilently)
{
    const auto path = place(TEST_PANEL_LIBRARY_NO_CREATE);
    Receiver::loadDebugControlPanel(folder());
    EXPECT_EQ(Receiver::g_controlPanel, nullptr);
    EXPECT_THAT(m_log.lines(), IsEmpty());
    EXPECT_FALSE(isOpen(path));
}

TEST_F(DebugControlPanelTest, APanelInAFolderOthersCanWriteIsRefusedAndLogged)
{
    const auto path = place(TEST_PANEL_LIBRARY);
    ::chmod(path.parent_path().c_str(), 0777);
    Receiver::loadDebugControlPanel(folder());
    EXPECT_EQ(Receiver::g_controlPanel, nullptr);
    EXPECT_THAT(g_events, IsEmpty());
    const auto lines = m_log.linesWith("Invalid signature: ");
    ASSERT_THAT(lines, ::testing::SizeIs(1));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("WARN"));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("DebugPlugins: writable by others (mode 0777)"));
    EXPECT_FALSE(isOpen(path));
}

} // namespace
