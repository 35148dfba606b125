#include "platform/AppServices/AppServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(AppServices, ProcessPathIsTheExecutablesFolderWithoutATrailingSeparator)
{
    const std::string path = Utilities::getProcessPath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.back(), '/');
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string(), path);
}

TEST(AppServices, ActivitiesAreHeldByNameUntilEnded)
{
    EXPECT_FALSE(Utilities::endActivity("never-started"));
    EXPECT_TRUE(Utilities::startActivity("sender-1"));
    EXPECT_EQ(Utilities::activityReason("sender-1"), "Connecting to Remote Machine sender-1");
    EXPECT_TRUE(Utilities::startActivity("sender-1"));
    EXPECT_TRUE(Utilities::endActivity("sender-1"));
    EXPECT_FALSE(Utilities::endActivity("sender-1"));
    EXPECT_EQ(Utilities::activityReason("sender-1"), "");
}

TEST(AppServices, MenuAndDockHideOnlyWhenBothFlagsAreSet)
{
    struct Case {
        bool state;
        bool user;
        unsigned expected;
    } cases[] = {{true, true, 5}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        Utilities::autoHideMenuAndDock(true, true);
        Utilities::autoHideMenuAndDock(c.state, c.user);
        EXPECT_EQ(Utilities::presentationOptions(), c.expected) << c.state << c.user;
    }
}

TEST(AppServices, NoTranslationValueMeansNotEmulated)
{
    EXPECT_FALSE(Utilities::isEmulated());
}

TEST(AppServices, OpeningAMissingFileIsRefused)
{
    EXPECT_FALSE(Utilities::openFile("/nonexistent/telvane-guide.pdf"));
    EXPECT_FALSE(Utilities::openFile(""));
    EXPECT_FALSE(Utilities::openFileWithApplication("/nonexistent/file", "/bin/true"));
}

TEST(AppServices, WindowsCloseAndMinimiseThroughTheirNativeIds)
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.show();
    const unsigned long long id = window.winId();
    Utilities::allowMinimizeForFramelessWindow(id);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.isVisible()) << "a shown window stays shown";
    Utilities::closeWindow(window.winId());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Utilities::bringToFront(static_cast<unsigned>(::getpid())));
    EXPECT_FALSE(Utilities::bringToFront(static_cast<unsigned>(::getpid()) + 100000u));
}

// A window that refuses to close (a display window asking whether to disconnect) is still taken
// out of full screen and hidden, and never sees a close event.
TEST(AppServices, ClosingANativeWindowLeavesFullScreenAndHidesWithoutACloseEvent)
{
    class RefusingWindow : public QWidget {
    public:
        int closeEvents = 0;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            ++closeEvents;
            event->ignore();
        }
    } window;
    window.showFullScreen();
    ASSERT_TRUE(window.isVisible());
    Utilities::closeWindow(window.winId());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(window.closeEvents, 0);
}

TEST(AppServices, WindowTabbingSettingIsKept)
{
    MacPlatform::setAllowsAutomaticWindowTabbing(false);
    EXPECT_FALSE(MacPlatform::allowsAutomaticWindowTabbing());
}

} // namespace
