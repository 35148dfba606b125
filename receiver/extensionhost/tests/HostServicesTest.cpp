#include "receiver/extensionhost/ConnectionUserInterface.h"
#include "receiver/extensionhost/IUserInterface.h"
#include "receiver/extensionhost/ReceiverSystemInterfaces.h"
#include "receiver/extensionhost/SettingsWindow.h"
#include "receiver/extensionhost/testing/FakeSettingsDomain.h"
#include "receiver/extensionhost/testing/ToolbarFixture.h"
#include "receiver/extensionhost/testing/WorkerThread.h"
#include "receiver/extensions/ILayoutMonitor.h"
#include "receiver/extensions/ISystemLogger.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Exception.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/StatisticsAccessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>

using ExtensionHostTesting::onWorker;

namespace {

class HostServicesTest : public ::testing::Test {
protected:
    void SetUp() override { PropertiesGlobalAccessor::Initialize(properties); }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    std::shared_ptr<Utilities::PropertiesSystem> properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
};

} // namespace

TEST_F(HostServicesTest, TheSystemInterfaceHandsOutTheHostsOwnObjects)
{
    ReceiverSystemInterfaces system;
    EXPECT_EQ(system.properties(), properties);
    EXPECT_EQ(system.stats(), Utilities::StatisticsAccessor::instance("Telvane")->root());
    EXPECT_EQ(QDir(QString::fromStdString(system.getApplicationPath())), QDir(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(system.layoutMonitor(), nullptr);
    EXPECT_EQ(system.userInterface(), nullptr);
}

TEST_F(HostServicesTest, WithoutAPropertySystemTheSystemInterfaceIsNotMade)
{
    PropertiesGlobalAccessor::ClearInstance();
    try {
        ReceiverSystemInterfaces system;
        FAIL() << "a system interface without a property system was made";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "Properties system has expired");
    }
}

TEST_F(HostServicesTest, TheLoggerWritesUnfilteredLinesAndNeverReportsLevelChanges)
{
    ReceiverSystemInterfaces system;
    auto logger = system.logger();
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    EXPECT_EQ(logger->level(), Utilities::Log::ERROR);
    logger->print("DEBUG - Kinetra::Client::run - a line of the extension");
    EXPECT_TRUE(log.anyLineHolds("DEBUG - Kinetra::Client::run - a line of the extension"));
    int calls = 0;
    auto callback = std::make_shared<std::function<void(Utilities::Log::Level)>>([&calls](auto) { ++calls; });
    logger->registerForLevelChange(callback);
    g_logger.setLevel(Utilities::Log::DEBUG);
    logger->clearExpired();
    EXPECT_EQ(calls, 0);
}

TEST_F(HostServicesTest, TheApplicationUserInterfaceCarriesTheSettingsWindowAndRunsWorkOnTheUiThread)
{
    ReceiverSystemInterfaces system;
    auto settings = std::make_shared<SettingsWindow>(std::make_shared<ExtensionHostTesting::FakeSettingsDomain>());
    system.initializeUIInterface(settings);
    auto userInterface = system.userInterface();
    ASSERT_NE(userInterface, nullptr);
    EXPECT_EQ(userInterface->settings(), settings);
    EXPECT_EQ(userInterface->taskbar(), nullptr);
    bool ran = false;
    auto here = userInterface->runOnUIThread([&ran] { ran = true; });
    EXPECT_EQ(here.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(ran);
    std::atomic<bool> onUiThread{false};
    onWorker([&] {
        userInterface
            ->runOnUIThread([&] { onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread(); })
            .get();
    });
    EXPECT_TRUE(onUiThread);
}

TEST_F(HostServicesTest, AConnectionMadeOnAWorkerOffersTheViewAndTheWindowsToolbar)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto toolbar = ExtensionHostTesting::makeToolbar();
    toolbar->setParent(&window);
    auto* view = new QWidget(&window);
    layout->addWidget(toolbar.get());
    layout->addWidget(view);
    window.show();
    auto connection = onWorker([&] { return std::make_shared<ConnectionUserInterface>(view); });
    ASSERT_NE(connection->view(), nullptr);
    EXPECT_EQ(connection->view()->widget(), view);
    ASSERT_NE(connection->toolbar(), nullptr);
    auto group = onWorker([&] { return connection->toolbar()->createGroup("ext").get(); });
    EXPECT_EQ(toolbar->findChild<QWidget*>("ext"), group->widget());
    onWorker([&] {
        group.reset();
        connection.reset();
    });
    EXPECT_EQ(toolbar->findChild<QWidget*>("ext"), nullptr);
    toolbar.release(); // the window owns it now
}

TEST_F(HostServicesTest, AWindowWithoutAToolbarGivesAViewAndNoToolbar)
{
    QWidget window;
    auto* view = new QWidget(&window);
    ConnectionUserInterface connection(view);
    EXPECT_EQ(connection.toolbar(), nullptr);
    ASSERT_NE(connection.view(), nullptr);
    EXPECT_EQ(connection.view()->size().get(),
              (Utilities::Geometry::SizeT<unsigned>{static_cast<unsigned>(view->width()),
                                                    static_cast<unsigned>(view->height())}));
}
