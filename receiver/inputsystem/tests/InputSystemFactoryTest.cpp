// The factory against the real input system: what a new session's input system holds for each
// combination of the hotkey settings, the order of its steps, the one UI adapter of the program
// and the refusal of a second input system for a session id.

#include "receiver/inputsystem/InputSystemFactory.h"
#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"
#include "receiver/inputsystem/InputSystemToQtAdapter.h"

#include "receiver/input/InputHotkeySequenceFilter.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/input/KeyboardInputAccepted.h"
#include "receiver/input/MouseControllerStack.h"
#include "receiver/input/MouseInputAccepted.h"
#include "receiver/input/MouseInputIgnored.h"
#include "receiver/input/PenInputAccepted.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "crestal/CrestalRegistry.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace Receiver {
namespace Testing {
namespace {

// A UI adapter registered before any session, so the factory must take it.
class CountingQtAdapter : public InputSystemToQtAdapter {
public:
    void centerCursor() override { ++centred; }
    int centred = 0;
};

class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_properties = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane",
            std::initializer_list<PropertyInfo>{
                settingInfo("Hotkeys.SetupModeSequence", "LShift Down, Space Down, Space Up"),
                settingInfo("Hotkeys.IsKeyRepeatEnabled", "0"),
                settingInfo("Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "1"),
                settingInfo("Hotkeys.IsSendFirstKeyInSequenceEnabled", "0"),
                settingInfo("Touch.IsNoDelayModeEnabled", "0"), settingInfo("Hotkeys.IsSetupModeEnabled", "1"),
                settingInfo("Hotkeys.IsGameModeEnabled", "1")});
        PropertiesGlobalAccessor::Initialize(m_properties);
    }

    void TearDown() override
    {
        for (const auto& facade : m_facades) {
            facade->setInputRouterOperator(nullptr);
        }
        Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
        registry->remove(InputSystemToQtAdapter::m_crestalName);
        for (const int id : {11, 12}) {
            registry->remove(Crestal::CrestalRegistry::getIdName(id, InputSystemToIceTransportAdapter::m_crestalName));
        }
        PropertiesGlobalAccessor::ClearInstance();
    }

    void set(const std::string& name, const std::string& value)
    {
        m_properties->setPropertyValue(name, value, Utilities::IProperty::CODE);
    }

    std::shared_ptr<InputSystemFacade> build(const std::shared_ptr<InputRouter>& router, int sessionId)
    {
        auto facade = InputSystemFactory().createInputSystemFacade(router, nullptr, sessionId);
        m_facades.push_back(facade);
        return facade;
    }

    // A connection report, from the connection-status thread as the session makes it; what it
    // posts to this thread has run on return.
    static void report(void (InputSystemFacade::*handler)(), InputSystemFacade& facade)
    {
        std::thread connectionStatus([&] { (facade.*handler)(); });
        connectionStatus.join();
        QCoreApplication::sendPostedEvents();
    }

    // The accepting keyboard controller, which the router gets once the session is connected.
    static std::shared_ptr<KeyboardInputAccepted> keyboardOf(InputSystemFacade& facade, InputRouter& router)
    {
        report(&InputSystemFacade::handleConnectionOk, facade);
        return std::dynamic_pointer_cast<KeyboardInputAccepted>(router.getKeyboardController());
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::vector<std::shared_ptr<InputSystemFacade>> m_facades;
};

struct SettingsRow {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<std::pair<int, std::vector<int>>> sequences;
    bool firstKeyPassedOn;
    bool keyRepeatAcknowledged;
    bool touchNoDelay;
};

void PrintTo(const SettingsRow& row, std::ostream* os)
{
    *os << row.name;
}

class FactorySettingsTest : public FactoryTest, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(FactorySettingsTest, LoadsTheHotkeySettingsIntoTheKeyboardController)
{
    const SettingsRow& row = GetParam();
    for (const auto& [name, value] : row.settings) {
        set(name, value);
    }
    const auto router = InputRouter::create();
    const auto facade = build(router, 11);
    const auto keyboard = keyboardOf(*facade, *router);
    ASSERT_NE(keyboard, nullptr);
    std::vector<std::pair<int, std::vector<int>>> sequences;
    for (const QuasiSequence& sequence : keyboard->filter().getQuasiSequences()) {
        sequences.emplace_back(sequence.getId(), sequence.getKeys());
    }
    EXPECT_EQ(sequences, row.sequences);
    EXPECT_EQ(keyboard->filter().isProcessingFirstKey(), row.firstKeyPassedOn);
    EXPECT_EQ(keyboard->filter().isAcknowledgingKeyRepeat(), row.keyRepeatAcknowledged);
    ASSERT_NE(router->getInputSourceFilter(), nullptr);
    EXPECT_EQ(router->getInputSourceFilter()->isTouchNoDelayMode(), row.touchNoDelay);
    EXPECT_EQ(router->getInputSourceFilter()->switchDelay(), boost::posix_time::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FactorySettingsTest,
    ::testing::Values(
        SettingsRow{"defaults", {}, {{0, {0, 6, 7}}, {1, {13, 19, 21}}, {2, {19, 13, 21}}}, false, false, false},
        SettingsRow{"noCtrlAltEnd",
                    {{"Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "0"}},
                    {{0, {0, 6, 7}}},
                    false,
                    false,
                    false},
        SettingsRow{"everythingOn",
                    {{"Hotkeys.IsKeyRepeatEnabled", "TRUE"},
                     {"Hotkeys.IsSendFirstKeyInSequenceEnabled", "1"},
                     {"Touch.IsNoDelayModeEnabled", "true"}},
                    {{0, {0, 6, 7}}, {1, {13, 19, 21}}, {2, {19, 13, 21}}},
                    true,
                    true,
                    true},
        SettingsRow{"otherSetupSequence",
                    {{"Hotkeys.SetupModeSequence", "RCtrl Down, End Down"},
                     {"Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "yes"}},
                    {{0, {11, 21}}},
                    false,
                    false,
                    false}),
    [](const ::testing::TestParamInfo<SettingsRow>& info) { return std::string(info.param.name); });

TEST_F(FactoryTest, RunsItsStepsInOrder)
{
    Utilities::Testing::LogCapture capture;
    const auto router = InputRouter::create();
    build(router, 11);
    std::vector<std::string> steps;
    for (const std::string& line : capture.linesWith("InputSystemFactory::")) {
        const std::size_t at = line.find("InputSystemFactory::");
        steps.push_back(line.substr(at, line.find(' ', at) - at));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "InputSystemFactory::createInputSystemFacade", "InputSystemFactory::createInputSystemFacade",
                         "InputSystemFactory::createInputRouterOperator", "InputSystemFactory::createControllers",
                         "InputSystemFactory::initInputRouterOperator", "InputSystemFactory::initInputSystemFacade",
                         "InputSystemFactory::initSetupMode"}));
    EXPECT_TRUE(capture.anyLineHolds("sessionId: 11"));
}

TEST_F(FactoryTest, WiresControllersIntoRouterAndOperator)
{
    const auto router = InputRouter::create();
    const auto facade = build(router, 11);
    EXPECT_EQ(facade->getSessionId(), 11);
    EXPECT_NE(std::dynamic_pointer_cast<PenInputAccepted>(router->getPenController()), nullptr);
    const auto mouse = router->getMouseControllerStack();
    ASSERT_NE(mouse, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MouseInputAccepted>(mouse->pop()), nullptr);
    ASSERT_NE(router->getTabletControllerStack(), nullptr);

    // Setup mode and a connection warning each put their own ignoring controller on top.
    facade->handleSetupModeActivation();
    const auto setupMode = mouse->pop();
    mouse->push(setupMode);
    report(&InputSystemFacade::handleConnectionWarning, *facade);
    const auto warning = mouse->pop();
    EXPECT_NE(std::dynamic_pointer_cast<MouseInputIgnored>(setupMode), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MouseInputIgnored>(warning), nullptr);
    EXPECT_NE(setupMode, warning);
}

TEST_F(FactoryTest, OneUiAdapterForAllSessionsAndOneInputSystemPerSession)
{
    const auto ui = InputSystemToQtAdapter::create(new CountingQtAdapter());
    const auto first = build(InputRouter::create(), 11);
    const auto second = build(InputRouter::create(), 12);
    first->centerCursor();
    second->centerCursor();
    EXPECT_EQ(static_cast<CountingQtAdapter&>(*ui).centred, 2);

    const auto registry = Crestal::CrestalRegistry::instance();
    EXPECT_TRUE(registry->contains("11:InputSystemToIceTransportAdapter"));
    try {
        build(InputRouter::create(), 11);
        FAIL() << "a second input system for session 11 was built";
    } catch (const Crestal::RegistryNotFoundException& ex) {
        EXPECT_STREQ(ex.what(), "InputSystemToIceTransportAdapter::create - object already in registry.");
    }
    EXPECT_EQ(m_facades.size(), 2u);
}

} // namespace
} // namespace Testing
} // namespace Receiver
