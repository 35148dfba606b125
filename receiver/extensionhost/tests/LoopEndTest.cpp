#include "receiver/extensionhost/SettingsWindow.h"
#include "receiver/extensionhost/ToolbarExtensionIntf.h"
#include "receiver/extensionhost/ToolbarUserInterface.h"
#include "receiver/extensionhost/UiThreadLoop.h"
#include "receiver/extensionhost/testing/FakeSettingsDomain.h"
#include "receiver/extensionhost/testing/ToolbarFixture.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// An application whose event loop has run and ended, as at program end.
class LoopEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiThreadLoop::watch();
        QTimer::singleShot(0, app.get(), [] { QCoreApplication::quit(); });
        app->exec();
    }

    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
};

} // namespace

TEST_F(LoopEndTest, AWorkerWaitingOnTheEndedLoopIsReleased)
{
    EXPECT_TRUE(UiThreadLoop::hasEnded());
    bool ran = false;
    bool answered = true;
    std::thread worker([&] { answered = UiThreadLoop::runAndWait([&ran] { ran = true; }); });
    worker.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
}

// Services an extension drops at program end, on its own threads: the destructors return, and the
// program goes on.
TEST_F(LoopEndTest, GroupsAndPagesDroppedOnAWorkerAfterTheLoopEndedDoNotHoldOrEndTheProgram)
{
    auto toolbar = ExtensionHostTesting::makeToolbar();
    auto service = std::make_unique<ToolbarUserInterface>(std::make_shared<ToolbarExtensionIntf>(toolbar.get()));
    auto group = service->createGroup("late").get();
    auto domain = std::make_shared<ExtensionHostTesting::FakeSettingsDomain>();
    SettingsWindow window(domain);
    auto page = window.createPage("late").get();
    Utilities::Testing::LogCapture log;
    std::thread worker([&] {
        group.reset();
        page.reset();
    });
    worker.join();
    EXPECT_TRUE(log.anyLineHolds("group \"late\" stays with the toolbar"));
    EXPECT_TRUE(log.anyLineHolds("page \"late\" stays until the options window goes"));
    service.reset();
    toolbar.reset();
}

TEST(LoopEndWithoutApplicationTest, WithoutAnApplicationTheWorkRunsAtOnce)
{
    bool ran = false;
    EXPECT_TRUE(UiThreadLoop::runAndWait([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
}
