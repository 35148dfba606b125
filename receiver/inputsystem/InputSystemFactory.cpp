#include "InputSystemFactory.h"

#include "InputSystemToIceTransportAdapter.h"
#include "InputSystemToQtAdapter.h"

#include "receiver/input/GameModeMouseController.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputRouterOperator.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/input/KeyboardInputAccepted.h"
#include "receiver/input/KeyboardInputIgnored.h"
#include "receiver/input/MouseInputAccepted.h"
#include "receiver/input/MouseInputIgnored.h"
#include "receiver/input/PenInputAccepted.h"
#include "receiver/input/PenInputDisabled.h"
#include "receiver/input/PenInputIgnored.h"
#include "receiver/input/TabletInputAccepted.h"
#include "receiver/input/TabletInputIgnored.h"

#include "Properties/IPropertyAdapter.h"
#include "crestal/CrestalRegistry.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

bool readFlag(const Utilities::IPropertyAdapter& properties, const std::string& name)
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, properties.get(name));
    return value;
}

// The accepting controllers are made once for the facade; the factory hands the facade to them as
// the part of it they use.
std::shared_ptr<IControllerFacade> asControllerFacade(const std::shared_ptr<InputSystemFacade>& facade)
{
    return facade;
}

} // namespace

std::shared_ptr<InputSystemFacade> InputSystemFactory::createInputSystemFacade(std::shared_ptr<InputRouter> router,
                                                                               QWidget* view, int sessionId)
{
    LOG_DEBUG("sessionId: " << sessionId);
    m_inputRouter = std::move(router);
    m_sessionId = sessionId;
    m_widget = view;
    createInputSystemFacade();
    createInputRouterOperator();
    createControllers();
    initInputRouterOperator();
    initInputSystemFacade();
    initSetupMode();
    return m_facade;
}

void InputSystemFactory::createInputSystemFacade()
{
    LOG_DEBUG("");
    std::shared_ptr<InputSystemToQtAdapter> uiAdapter;
    {
        // One UI adapter for every session: the first session's factory makes it.
        Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
        std::lock_guard<std::recursive_mutex> lock(registry->mutex());
        uiAdapter = registry->contains(InputSystemToQtAdapter::m_crestalName)
                        ? registry->get<InputSystemToQtAdapter>(InputSystemToQtAdapter::m_crestalName)
                        : InputSystemToQtAdapter::create(new InputSystemToQtAdapter());
    }
    const std::shared_ptr<InputSystemToIceTransportAdapter> transportAdapter =
        InputSystemToIceTransportAdapter::create(m_sessionId, new InputSystemToIceTransportAdapter());
    m_facade = std::make_shared<InputSystemFacade>(transportAdapter, uiAdapter);
    m_facade->setSessionId(m_sessionId);
}

void InputSystemFactory::createInputRouterOperator()
{
    LOG_DEBUG("");
    m_inputRouterOperator = std::make_shared<InputRouterOperator>(m_inputRouter);
}

void InputSystemFactory::createControllers()
{
    LOG_DEBUG("");
    const std::shared_ptr<IControllerFacade> facade = asControllerFacade(m_facade);
    m_keyboardInputAccepted = std::make_shared<KeyboardInputAccepted>(m_facade);
    m_keyboardInputIgnored = std::make_shared<KeyboardInputIgnored>(facade);
    m_mouseInputAccepted = std::make_shared<MouseInputAccepted>(facade);
    m_penInputAccepted = std::make_shared<PenInputAccepted>(facade);
    m_penInputIgnored = std::make_shared<PenInputIgnored>(facade);
    m_penInputDisabled = std::make_shared<PenInputDisabled>();
    m_tabletInputAccepted = std::make_shared<TabletInputAccepted>(facade);
    m_tabletInputIgnored = std::make_shared<TabletInputIgnored>();
    m_setupModeMouseController = std::make_shared<MouseInputIgnored>();
    m_connectionWarningMouseController = std::make_shared<MouseInputIgnored>();
    m_gameModeMouseController = std::make_shared<GameModeMouseController>(facade);
}

void InputSystemFactory::initInputRouterOperator()
{
    LOG_DEBUG("");
    m_inputRouterOperator->setInputSystemFacade(asControllerFacade(m_facade));
    m_inputRouterOperator->setKeyboardInputAccepted(m_keyboardInputAccepted);
    m_inputRouterOperator->setKeyboardInputIgnored(m_keyboardInputIgnored);
    m_inputRouterOperator->setMouseInputAccepted(m_mouseInputAccepted);
    m_inputRouterOperator->setSetupModeMouseController(m_setupModeMouseController);
    m_inputRouterOperator->setConnectionWarningMouseController(m_connectionWarningMouseController);
    m_inputRouterOperator->setGameModeMouseController(m_gameModeMouseController);
    m_inputRouterOperator->createMouseControllerStack();
    m_inputRouterOperator->setPenInputAccepted(m_penInputAccepted);
    m_inputRouterOperator->setPenInputIgnored(m_penInputIgnored);
    m_inputRouterOperator->setPenInputDisabled(m_penInputDisabled);
    m_inputRouterOperator->setTabletInputAccepted(m_tabletInputAccepted);
    m_inputRouterOperator->setTabletInputIgnored(m_tabletInputIgnored);
    m_inputRouterOperator->createTabletControllerStack();
    const auto properties = Utilities::PropertyAdapterFactory::createPropertyAdapter();
    const bool noDelay = readFlag(*properties, "Touch.IsNoDelayModeEnabled");
    m_inputRouterOperator->setInputSourceFilter(
        InputSourceFilter::create(noDelay, InputSourceFilter::IDLE_SOURCE_TIME_PERIOD));
}

void InputSystemFactory::initInputSystemFacade()
{
    LOG_DEBUG("");
    m_facade->setInputRouterOperator(m_inputRouterOperator);
}

void InputSystemFactory::initSetupMode()
{
    LOG_DEBUG("");
    const auto properties = Utilities::PropertyAdapterFactory::createPropertyAdapter();
    SpecialKeySequenceControl& control = *m_inputRouterOperator;
    control.addSpecialKeySequence(properties->get("Hotkeys.SetupModeSequence"), 0);
    if (readFlag(*properties, "Hotkeys.IsKeyRepeatEnabled")) {
        control.enableKeyRepeatForSpecialSequences();
    } else {
        control.disableKeyRepeatForSpecialSequences();
    }
    if (readFlag(*properties, "Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled")) {
        control.addSpecialKeySequence("Ctrl Down, Alt Down, End Down", 1);
        control.addSpecialKeySequence("Alt Down, Ctrl Down, End Down", 2);
    } else {
        control.removeSpecialKeySequence(1);
        control.removeSpecialKeySequence(2);
    }
    if (readFlag(*properties, "Hotkeys.IsSendFirstKeyInSequenceEnabled")) {
        control.enableFirstKeyPassthroughForSpecialSequences();
    } else {
        control.disableFirstKeyPassthroughForSpecialSequences();
    }
}

} // namespace Receiver
