#pragma once

#include "receiver/input/GameModeMouseController.h"
#include "receiver/input/InputEvent.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputRouterOperator.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/input/KeyboardInputAccepted.h"
#include "receiver/input/KeyboardInputIgnored.h"
#include "receiver/input/MouseControllerStack.h"
#include "receiver/input/MouseInputAccepted.h"
#include "receiver/input/MouseInputIgnored.h"
#include "receiver/input/TabletInputAccepted.h"
#include "receiver/input/TabletInputIgnored.h"
#include "receiver/input/testing/RecordingAdapters.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Receiver {
namespace Testing {

// The accepting keyboard controller with its replay pauses written into the call log instead of
// slept.
class PausedKeyboardInputAccepted : public KeyboardInputAccepted {
public:
    PausedKeyboardInputAccepted(std::shared_ptr<InputSystemFacade> facade, std::shared_ptr<CallLog> log)
        : KeyboardInputAccepted(std::move(facade)), m_log(std::move(log))
    {
    }

protected:
    void pause(std::chrono::milliseconds duration) override
    {
        m_log->push_back("pause " + std::to_string(duration.count()));
    }

private:
    std::shared_ptr<CallLog> m_log;
};

// A session's input system as the factory builds it, over recording adapters: the real facade,
// router, operator and controllers, with the settings the controllers read and the three default
// hotkey sequences loaded, first key held and key repeats not acknowledged.
class InputSystemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_properties = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{settingInfo("Hotkeys.IsSetupModeEnabled", "1"),
                                                           settingInfo("Hotkeys.IsGameModeEnabled", "1")});
        PropertiesGlobalAccessor::Initialize(m_properties);
        transport = std::make_shared<RecordingTransportAdapter>(log);
        ui = std::make_shared<RecordingUiAdapter>(log);
        facade = std::make_shared<InputSystemFacade>(transport, ui);
        facade->setSessionId(3);
        router = InputRouter::create();
        routerOperator = std::make_shared<InputRouterOperator>(router);
        keyboard = std::make_shared<PausedKeyboardInputAccepted>(facade, log);
        setupModeMouse = std::make_shared<MouseInputIgnored>();
        routerOperator->setInputSystemFacade(facade);
        routerOperator->setKeyboardInputAccepted(keyboard);
        routerOperator->setKeyboardInputIgnored(std::make_shared<KeyboardInputIgnored>(facade));
        routerOperator->setMouseInputAccepted(std::make_shared<MouseInputAccepted>(facade));
        routerOperator->setSetupModeMouseController(setupModeMouse);
        routerOperator->setConnectionWarningMouseController(std::make_shared<MouseInputIgnored>());
        routerOperator->setGameModeMouseController(std::make_shared<GameModeMouseController>(facade));
        routerOperator->createMouseControllerStack();
        routerOperator->setTabletInputAccepted(std::make_shared<TabletInputAccepted>(facade));
        routerOperator->setTabletInputIgnored(std::make_shared<TabletInputIgnored>());
        routerOperator->createTabletControllerStack();
        facade->setInputRouterOperator(routerOperator);
        facade->addSpecialKeySequence("LShift Down, Space Down, Space Up", 0);
        facade->addSpecialKeySequence("Ctrl Down, Alt Down, End Down", 1);
        facade->addSpecialKeySequence("Alt Down, Ctrl Down, End Down", 2);
        facade->disableFirstKeyPassthroughForSpecialSequences();
        facade->disableKeyRepeatForSpecialSequences();
    }

    void TearDown() override
    {
        // Ends the session: the operator and its controllers let the facade go.
        facade->setInputRouterOperator(nullptr);
        PropertiesGlobalAccessor::ClearInstance();
    }

    void set(const std::string& name, const std::string& value)
    {
        m_properties->setPropertyValue(name, value, Utilities::IProperty::CODE);
    }

    static InputEventPtr key(InputEvent::EventType type, OrvKeybdMouse::KeyValues value, unsigned native = 0,
                             bool repeat = false)
    {
        return std::make_shared<InputEvent>(type, value, 0UL, native, repeat);
    }

    // Press and release; the answers of both.
    std::pair<bool, bool> tap(OrvKeybdMouse::KeyValues value, unsigned native = 0)
    {
        const bool down = keyboard->inputEvent(key(InputEvent::KeyDown, value, native));
        const bool up = keyboard->inputEvent(key(InputEvent::KeyUp, value, native));
        return {down, up};
    }

    void enterSetupMode()
    {
        keyboard->inputEvent(key(InputEvent::KeyDown, OrvKeybdMouse::LeftShift));
        keyboard->inputEvent(key(InputEvent::KeyDown, OrvKeybdMouse::Space));
        keyboard->inputEvent(key(InputEvent::KeyUp, OrvKeybdMouse::Space));
    }

    bool sentAnything() const
    {
        return std::any_of(log->begin(), log->end(),
                           [](const std::string& call) { return call.rfind("transport handleInputEvent", 0) == 0; });
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingTransportAdapter> transport;
    std::shared_ptr<RecordingUiAdapter> ui;
    std::shared_ptr<InputSystemFacade> facade;
    std::shared_ptr<InputRouter> router;
    std::shared_ptr<InputRouterOperator> routerOperator;
    std::shared_ptr<PausedKeyboardInputAccepted> keyboard;
    std::shared_ptr<MouseController> setupModeMouse;
};

} // namespace Testing
} // namespace Receiver
