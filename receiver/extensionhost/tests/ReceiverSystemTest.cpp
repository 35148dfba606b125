#include "receiver/extensionhost/ReceiverSystem.h"

#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/extensionhost/IUserInterface.h"
#include "receiver/extensionhost/ReceiverSystemInterfaces.h"
#include "receiver/extensionhost/testing/WorkerThread.h"
#include "receiver/extensions/ExtensionManager.h"
#include "receiver/extensions/testing/FakeSystemInterface.h"
#include "receiver/ui/controlpanel/testing/ControlFormDouble.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "crestal/CrestalRegistry.h"
#include "utilities/Exception.h"
#include "utilities/GlobalAccessor.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

using ExtensionHostTesting::onWorker;
using Receiver::ReceiverSystem;

namespace {

// Each case publishes its own extension manager and leaves the registry as it found it.
class ReceiverSystemTest : public ::testing::Test {
protected:
    void SetUp() override { PropertiesGlobalAccessor::Initialize(m_properties); }
    void TearDown() override
    {
        PropertiesGlobalAccessor::ClearInstance();
        Crestal::CrestalRegistry::instance()->remove(ReceiverSystem::m_crestalName);
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        m_manager.reset();
        Utilities::GlobalAccessor<ExtensionManager>::clear();
    }

    void publishManager(const std::shared_ptr<ISystemInterface>& system)
    {
        m_system = system;
        m_manager = Utilities::GlobalAccessor<ExtensionManager>::initialize(
            std::weak_ptr<ISystemInterface>(system), Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client}, true,
            std::vector<std::string>{});
    }

    // A registered director over panel; the registry owns it.
    static void registerDirector(ControlForm* panel)
    {
        auto* director = new Receiver::Testing::RecordingUIDirector();
        director->controlPanel = panel;
        Receiver::IUiDirector::create(director);
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    std::shared_ptr<ISystemInterface> m_system;
    std::shared_ptr<ExtensionManager> m_manager;
    // Made once the case's panel exists: the panel's options window sets the logger up from the
    // logging settings.
    std::optional<Utilities::Testing::LogCapture> m_log;
};

TEST_F(ReceiverSystemTest, ExtensionsGetASettingsWindowOverTheDirectorsControlPanel)
{
    ControlFormDouble panel;
    m_log.emplace();
    registerDirector(&panel);
    auto system = std::make_shared<ReceiverSystemInterfaces>();
    publishManager(system);

    auto receiverSystem = ReceiverSystem::create();
    ASSERT_NE(receiverSystem, nullptr);
    EXPECT_TRUE(m_log->anyLineHolds("Receiver::ReceiverSystem::createManagers - Initialize Extensions"));
    EXPECT_EQ(ReceiverSystem::getExtensionManager(), m_manager);

    ASSERT_NE(system->userInterface(), nullptr);
    auto settings = system->userInterface()->settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->widget(), panel.optionsWidget());
    EXPECT_FALSE(settings->isAdminSettings());
    auto page = onWorker([&] { return settings->createPage("Video").get(); });
    EXPECT_NE(panel.menuButton("Video"), nullptr);
    onWorker([&] { page.reset(); });
    EXPECT_EQ(panel.menuButton("Video"), nullptr);

    // The extensions were initialised once: the manager refuses another round.
    m_log->clear();
    m_manager->initializeExtensions();
    EXPECT_TRUE(m_log->anyLineHolds("second initialisation is refused"));
}

TEST_F(ReceiverSystemTest, ASecondCreateReturnsTheRegisteredSystemAndInitialisesNothingAgain)
{
    ControlFormDouble panel;
    m_log.emplace();
    registerDirector(&panel);
    auto system = std::make_shared<ReceiverSystemInterfaces>();
    publishManager(system);
    auto first = ReceiverSystem::create();
    auto settings = system->userInterface()->settings();

    m_log->clear();
    EXPECT_EQ(ReceiverSystem::create(), first);
    EXPECT_FALSE(m_log->anyLineHolds("Initialize Extensions"));
    EXPECT_FALSE(m_log->anyLineHolds("second initialisation is refused"));
    EXPECT_EQ(system->userInterface()->settings(), settings);
}

TEST_F(ReceiverSystemTest, AnotherSystemInterfaceGetsNoSettingsWindowButItsExtensionsAreInitialised)
{
    // No director is registered: the foreign system interface never needs its control panel.
    Utilities::Testing::ScratchFolder application;
    application.place(TEST_EXTENSION_ALPHA, "Extensions/libAlpha.so");
    auto system = std::make_shared<ExtensionTesting::FakeSystemInterface>(application.path().string());
    publishManager(system);

    ReceiverSystem::create();
    EXPECT_EQ(system->log->count("initialize alpha-0 bits=1"), 1);
}

TEST_F(ReceiverSystemTest, WithoutADirectorTheRegistrysLookupFailureReachesTheCaller)
{
    publishManager(std::make_shared<ReceiverSystemInterfaces>());
    EXPECT_THROW(ReceiverSystem::create(), Crestal::RegistryNotFoundException);
    EXPECT_FALSE(Crestal::CrestalRegistry::instance()->contains(ReceiverSystem::m_crestalName));
}

TEST_F(ReceiverSystemTest, AReleasedExtensionManagerHasExpired)
{
    publishManager(std::make_shared<ReceiverSystemInterfaces>());
    m_manager.reset();
    try {
        ReceiverSystem::create();
        FAIL() << "create went on without an extension manager";
    } catch (const Utilities::Exception& exception) {
        EXPECT_STREQ(exception.what(), "Instance has expired");
    }
    EXPECT_THROW(ReceiverSystem::getExtensionManager(), Utilities::Exception);
}

} // namespace
