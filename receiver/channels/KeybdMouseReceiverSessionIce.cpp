#include "receiver/channels/KeybdMouseReceiverSessionIce.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/UiThreadCallObserver.h"

#include <algorithm>
#include <exception>
#include <map>
#include <tuple>

namespace OrvKeybdMouse {
namespace {

const char* const EXTENDED_MOUSE_FACET = "::OrvKeybdMouse::ExtendedMouseFacet";
const char* const DIRECT_KEY_FACET = "::OrvKeybdMouse::IDirectKeyInput";
const char* const TABLET_FACET = "::OrvKeybdMouse::ITabletInput";

MouseInputEventType translateMouseEvent(InputEvent::EventType type)
{
    static const std::map<InputEvent::EventType, MouseInputEventType> table{
        {InputEvent::MousePress, MouseDown}, {InputEvent::ExtendedMousePress, MouseOther},
        {InputEvent::MouseRelease, MouseUp}, {InputEvent::ExtendedMouseRelease, MouseOther},
        {InputEvent::MouseMove, MouseMove},  {InputEvent::MouseSync, MouseSync}};
    const auto found = table.find(type);
    return found == table.end() ? MouseOther : found->second;
}

ExtendedMouseType translateXMouseEvent(InputEvent::EventType type)
{
    return type == InputEvent::ExtendedMousePress ? ExtendedDown : ExtendedUp;
}

const std::map<int, TabletInputEventType>& eventTypeMap()
{
    static const std::map<int, TabletInputEventType> table{{InputEvent::TabletPress, TabletInputPress},
                                                           {InputEvent::TabletMove, TabletInputMove},
                                                           {InputEvent::TabletRelease, TabletInputRelease},
                                                           {InputEvent::TabletEnterProximity, TabletInputEnter},
                                                           {InputEvent::TabletLeaveProximity, TabletInputLeave}};
    return table;
}

const std::map<int, TabletInputPointerType>& pointerMap()
{
    static const std::map<int, TabletInputPointerType> table{{InputEvent::Pen, TabletInputPen},
                                                             {InputEvent::Eraser, TabletInputEraser}};
    return table;
}

// The sender's coordinates are 16-bit: the low 16 bits, as a signed value.
Ice::Short low16(int value)
{
    return static_cast<Ice::Short>(static_cast<uint16_t>(value & 0xFFFF));
}

bool tabletInjectionEnabled()
{
    try {
        bool enabled = false;
        Cxx::Internal::fromString<bool>()(
            enabled, PropertiesGlobalAccessor::PropertiesPtr()->getPropertyValue("IsQtWacomInjectionEnabled"));
        return enabled;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool PressedKeyOrder::operator()(const std::pair<IKeyInputEvent, bool>& a,
                                 const std::pair<IKeyInputEvent, bool>& b) const
{
    return std::make_tuple(a.first.eventType, a.first.valueType, a.first.value, a.first.keypad, a.second) <
           std::make_tuple(b.first.eventType, b.first.valueType, b.first.value, b.first.keypad, b.second);
}

KeybdMouseReceiverSessionIce::KeybdMouseReceiverSessionIce(const Ice::CommunicatorPtr& communicator,
                                                           const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<KeybdMouseReceiverSessionIntf>(communicator, adapter),
      m_keyboardCodeMap(KeyboardCodeMap::WindowsScanCode)
{
    m_sessionName = "KeybdMouseReceiverSessionIce";
}

void KeybdMouseReceiverSessionIce::connect(const OrvCore::SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter,
                                           const std::string& endpoints, const std::string& adapterName,
                                           const std::string& identityText)
{
    OrvCore::DeviceSessionIce<KeybdMouseReceiverSessionIntf>::connect(peer, adapter, endpoints, adapterName,
                                                                      identityText);
    m_keyPrx = KeybdMouseSessionIceIntfPrx::uncheckedCast(locked(m_onewayRemotePrx));
    probeCapabilities();
}

void KeybdMouseReceiverSessionIce::probeCapabilities()
{
    const Ice::ObjectPrx oneway = locked(m_onewayRemotePrx);
    const Ice::ObjectPrx twoway = locked(m_twowayRemotePrx);
    try {
        if (KeybdMouseSessionIceIntfPrx::uncheckedCast(twoway)->isOnewayMouseMoveSupported()) {
            m_mousePrx = KeybdMouseSessionIceIntfPrx::uncheckedCast(oneway);
            LOG_DEBUG("Using oneway mouse invocations");
        } else {
            m_mousePrx = KeybdMouseSessionIceIntfPrx::uncheckedCast(twoway);
            LOG_DEBUG("Using twoway mouse invocations (unsupported)");
        }

        const ExtendedMouseFacetPrx extended = ExtendedMouseFacetPrx::checkedCast(twoway, EXTENDED_MOUSE_FACET);
        m_extendedMousePrx = extended ? ExtendedMouseFacetPrx::uncheckedCast(extended->ice_oneway()) : nullptr;
        LOG_DEBUG("Sender supports extended mouse buttons = " << (extended ? "TRUE" : "FALSE"));

        const IDirectKeyInputPrx direct = IDirectKeyInputPrx::checkedCast(twoway, DIRECT_KEY_FACET);
        if (direct) {
            m_directKeyPrx = IDirectKeyInputPrx::uncheckedCast(direct->ice_oneway());
            setKeyboardMapMode(MapDirect);
        } else {
            m_directKeyPrx = nullptr;
            LOG_DEBUG("Sender supports direct key input = FALSE");
            setKeyboardMapMode(MapLegacy);
        }

        probeTablet(twoway);
    } catch (const Ice::OperationNotExistException&) {
        m_mousePrx = KeybdMouseSessionIceIntfPrx::uncheckedCast(twoway);
        LOG_DEBUG("Using twoway mouse invocations (unavailable)");
    }
}

void KeybdMouseReceiverSessionIce::probeTablet(const Ice::ObjectPrx& twoway)
{
    if (!tabletInjectionEnabled()) {
        LOG_DEBUG("IsQtWacomInjectionEnabled = 0, using mouse compatibility mode");
        return;
    }
    const ITabletInputPrx tablet = ITabletInputPrx::checkedCast(twoway, TABLET_FACET);
    if (!tablet) {
        LOG_DEBUG("Sender does not support tablet input (no tablet service)");
        return;
    }
    m_tabletInputPrx = ITabletInputPrx::uncheckedCast(tablet->ice_oneway());
    m_tabletInputSupported = tablet->isTabletInputInjectionSupported() == TabletSupported;
    LOG_DEBUG("Sender OS supports tablet input: " << (m_tabletInputSupported ? 1 : 0));
}

int KeybdMouseReceiverSessionIce::getTabletSupport()
{
    if (!m_tabletInputPrx) {
        return 0;
    }
    return m_tabletInputSupported ? 2 : 1;
}

void KeybdMouseReceiverSessionIce::setKeyboardMapMode(int mode)
{
    if (mode == m_keyboardMapMode) {
        return;
    }
    LOG_INFO("Keyboard mode set to " << (mode == MapDirect && m_directKeyPrx ? "Map Direct" : "Map Legacy") << " "
                                     << (m_directKeyPrx ? "" : " (sender doesn't support direct keyboard interface)"));
    m_keyboardMapMode = mode;
}

bool KeybdMouseReceiverSessionIce::isConnectionAlive()
{
    // Under the session's lock: the flags are written on Ice dispatch threads (the peer's end of
    // the pairing) while input is sent from the UI thread. The lock is never held over a call.
    IceUtil::RecMutex::Lock lock(m_mutex);
    return m_connected && m_enabled && m_alive;
}

template <typename Call> bool KeybdMouseReceiverSessionIce::guarded(Call&& call)
{
    if (!isConnectionAlive()) {
        return false;
    }
    try {
        call();
        return true;
    } catch (const IceUtil::Exception& ex) {
        failed(ex);
        return false;
    }
}

void KeybdMouseReceiverSessionIce::failed(const IceUtil::Exception& ex)
{
    LOG_ERROR(ex);
    IceUtil::RecMutex::Lock lock(m_mutex);
    m_alive = false;
}

bool KeybdMouseReceiverSessionIce::handleInputEvent(const InputEventPtr& event)
{
    switch (event->type) {
    case InputEvent::MousePress:
    case InputEvent::MouseRelease:
    case InputEvent::MouseMove:
    case InputEvent::MouseSync:
    case InputEvent::DragMove:
        handleMouseEvent(event);
        return true;
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
        handleKeyEvent(event);
        return true;
    case InputEvent::Wheel:
    case InputEvent::HorizontalWheel:
        handleWheelEvent(event);
        return true;
    case InputEvent::SpecialKeySequence:
        releaseAllKeys();
        return true;
    case InputEvent::TabletPress:
    case InputEvent::TabletRelease:
    case InputEvent::TabletMove:
    case InputEvent::TabletLeaveProximity:
    case InputEvent::TabletEnterProximity:
        handleTabletInputEvent(event);
        return true;
    default:
        return false;
    }
}

void KeybdMouseReceiverSessionIce::handleMouseEvent(const InputEventPtr& event)
{
    IMouseInputEvent mouse;
    mouse.type = translateMouseEvent(event->type);
    mouse.button = event->mouseButton;
    mouse.x = low16(event->x);
    mouse.y = low16(event->y);
    m_lastMouseX = mouse.x;
    m_lastMouseY = mouse.y;
    sendMouseEvent(mouse);
}

void KeybdMouseReceiverSessionIce::handleWheelEvent(const InputEventPtr& event)
{
    sendWheelEvent(IWheelInputEvent{low16(event->x), low16(event->y), event->wheelDelta});
}

void KeybdMouseReceiverSessionIce::handleHorizontalWheelMsg(const InputEventPtr& event)
{
    sendHorizontalWheelMsg(IWheelInputEvent{low16(event->x), low16(event->y), -event->wheelDelta});
}

void KeybdMouseReceiverSessionIce::handleExtendedMouseEvent(const InputEventPtr& event)
{
    if (!m_extendedMousePrx) {
        return;
    }
    sendExtendedMouseEvent(IExtendedMouseEvent{translateXMouseEvent(event->type), low16(event->x), low16(event->y),
                                               event->extendedButton});
}

bool KeybdMouseReceiverSessionIce::handleTabletInputEvent(const InputEventPtr& event)
{
    if (!m_tabletInputPrx) {
        return false;
    }
    ITabletInputEvent tablet;
    tablet.eventType = static_cast<Ice::Byte>(eventTypeMap().at(event->type));
    tablet.pointerType = static_cast<Ice::Byte>(pointerMap().at(event->tabletPointerType));
    tablet.buttons = static_cast<Ice::Byte>(event->tabletButtons & 0x7);
    tablet.x = event->hiResX;
    tablet.y = event->hiResY;
    tablet.pressure = event->pressure;
    tablet.xTilt = static_cast<Ice::Byte>(event->xTilt & 0xFF);
    tablet.yTilt = static_cast<Ice::Byte>(event->yTilt & 0xFF);
    tablet.rotation = event->rotation;
    sendTabletInputEvent(tablet);
    return true;
}

void KeybdMouseReceiverSessionIce::sendKeyEvent(const IKeyInputEvent& event)
{
    if (guarded([&] { m_keyPrx->handleKeyEvent(event); })) {
        updateKeyboardState(event, false);
    }
}

void KeybdMouseReceiverSessionIce::sendDirectKeyEvent(const IKeyInputEvent& event)
{
    if (guarded([&] { m_directKeyPrx->handleDirectKeyInput(event); })) {
        updateKeyboardState(event, true);
    }
}

void KeybdMouseReceiverSessionIce::sendMouseEvent(const IMouseInputEvent& event)
{
    if (guarded([&] { m_mousePrx->handleMouseEvent(event); })) {
        updateMouseButtonList(event);
    }
}

void KeybdMouseReceiverSessionIce::sendWheelEvent(const IWheelInputEvent& event)
{
    guarded([&] { m_mousePrx->handleWheelEvent(event); });
}

void KeybdMouseReceiverSessionIce::sendHorizontalWheelMsg(const IWheelInputEvent& event)
{
    if (!m_extendedMousePrx) {
        sendWheelEvent(event);
        return;
    }
    guarded([&] { m_extendedMousePrx->handleHorizontalWheelEvent(event); });
}

void KeybdMouseReceiverSessionIce::sendExtendedMouseEvent(const IExtendedMouseEvent& event)
{
    if (!guarded([&] { m_extendedMousePrx->handleExtendedMouseEvent(event); })) {
        return;
    }
    if (event.type == ExtendedDown) {
        m_pressedExtendedButtons.push_back(event.button);
    } else {
        m_pressedExtendedButtons.erase(
            std::remove(m_pressedExtendedButtons.begin(), m_pressedExtendedButtons.end(), event.button),
            m_pressedExtendedButtons.end());
    }
}

void KeybdMouseReceiverSessionIce::sendTabletInputEvent(const ITabletInputEvent& event)
{
    guarded([&] { m_tabletInputPrx->handleTabletInput(event); });
}

void KeybdMouseReceiverSessionIce::setCapsLockState(bool locked)
{
    guarded([&] { m_keyPrx->setCapsLockState(locked); });
}

void KeybdMouseReceiverSessionIce::setNumLockState(bool locked)
{
    guarded([&] { m_keyPrx->setNumLockState(locked); });
}

void KeybdMouseReceiverSessionIce::setScrollLockState(bool locked)
{
    guarded([&] { m_keyPrx->setScrollLockState(locked); });
}

void KeybdMouseReceiverSessionIce::syncMouse(int x, int y)
{
    guarded([&] { m_mousePrx->handleMouseEvent(IMouseInputEvent{MouseSync, low16(x), low16(y), NoButton}); });
}

bool KeybdMouseReceiverSessionIce::setMouseSync(bool enable)
{
    m_mouseSyncEnabled = false;
    if (!isConnectionAlive()) {
        return false;
    }
    try {
        KeybdMouseSessionIceIntfPrx::uncheckedCast(locked(m_twowayRemotePrx))->setMouseSync(enable);
        m_mouseSyncEnabled = enable;
    } catch (const Ice::OperationNotExistException&) {
        LOG_DEBUG("Sender does not support mouse snap");
    } catch (const IceUtil::Exception& ex) {
        failed(ex);
    }
    return m_mouseSyncEnabled;
}

namespace {

// The end of one asynchronous mouse-sync request, on the Ice thread that received the answer.
class MouseSyncAnswering : public IceUtil::Shared {
public:
    MouseSyncAnswering(KeybdMouseSessionIceIntfPrx proxy, std::function<void(std::exception_ptr)> answered)
        : m_proxy(std::move(proxy)), m_answered(std::move(answered))
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        std::exception_ptr failure;
        try {
            m_proxy->end_setMouseSync(result);
        } catch (...) {
            failure = std::current_exception();
        }
        m_answered(failure);
    }

private:
    const KeybdMouseSessionIceIntfPrx m_proxy;
    const std::function<void(std::exception_ptr)> m_answered;
};

} // namespace

bool KeybdMouseReceiverSessionIce::setMouseSyncAsync(bool enable, std::function<void(std::exception_ptr)> answered)
{
    m_mouseSyncEnabled = false;
    if (!isConnectionAlive()) {
        return false;
    }
    const KeybdMouseSessionIceIntfPrx proxy = KeybdMouseSessionIceIntfPrx::uncheckedCast(locked(m_twowayRemotePrx));
    try {
        if (!proxy) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        const IceUtil::Handle<MouseSyncAnswering> answering = new MouseSyncAnswering(proxy, answered);
        const Utilities::UiThreadCallObserver::NotWaiting asked;
        proxy->begin_setMouseSync(enable, Ice::newCallback(answering, &MouseSyncAnswering::completed));
    } catch (...) {
        answered(std::current_exception());
    }
    return true;
}

bool KeybdMouseReceiverSessionIce::finishMouseSync(bool enable, const std::exception_ptr& failure)
{
    if (!failure) {
        m_mouseSyncEnabled = enable;
        return m_mouseSyncEnabled;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Ice::OperationNotExistException&) {
        LOG_DEBUG("Sender does not support mouse snap");
    } catch (const IceUtil::Exception& ex) {
        failed(ex);
    } catch (...) {
        LOG_ERROR("KeybdMouseReceiverSessionIce::finishMouseSync: unexpected failure of the mouse-sync request");
    }
    return m_mouseSyncEnabled;
}

void KeybdMouseReceiverSessionIce::updateKeyboardState(const IKeyInputEvent& event, bool direct)
{
    if (event.eventType == KeyDown) {
        m_pressedKeys.insert(std::make_pair(event, direct));
        return;
    }
    for (auto held = m_pressedKeys.begin(); held != m_pressedKeys.end();) {
        if (held->first.value == event.value && held->second == direct) {
            held = m_pressedKeys.erase(held);
        } else {
            ++held;
        }
    }
}

void KeybdMouseReceiverSessionIce::updateMouseButtonList(const IMouseInputEvent& event)
{
    if (event.type == MouseDown) {
        m_pressedMouseButtons.insert(event.button);
    } else if (event.type == MouseUp) {
        m_pressedMouseButtons.erase(event.button);
    }
}

void KeybdMouseReceiverSessionIce::releaseAllKeys()
{
    const PressedKeys held = m_pressedKeys;
    for (const auto& entry : held) {
        IKeyInputEvent up = entry.first;
        up.eventType = KeyUp;
        if (entry.second) {
            sendDirectKeyEvent(up);
        } else {
            sendKeyEvent(up);
        }
    }
    m_pressedKeys.clear();
}

void KeybdMouseReceiverSessionIce::releaseAllMouseButtons()
{
    const std::set<MouseButton> buttons = m_pressedMouseButtons;
    for (const MouseButton button : buttons) {
        handleMouseEvent(std::make_shared<InputEvent>(InputEvent::MouseRelease, button, m_lastMouseX, m_lastMouseY, 0));
    }
    m_pressedMouseButtons.clear();
    const std::set<ExtendedButton> extended(m_pressedExtendedButtons.begin(), m_pressedExtendedButtons.end());
    for (const ExtendedButton button : extended) {
        handleExtendedMouseEvent(
            std::make_shared<InputEvent>(InputEvent::ExtendedMouseRelease, button, m_lastMouseX, m_lastMouseY, 0));
    }
    m_pressedExtendedButtons.clear();
}

bool KeybdMouseReceiverSessionIce::isKeyDown(int value) const
{
    return std::any_of(m_pressedKeys.begin(), m_pressedKeys.end(),
                       [value](const auto& entry) { return entry.first.value == value; });
}

bool KeybdMouseReceiverSessionIce::handleToggleKey(KeyValues keyValue)
{
    switch (keyValue) {
    case CapsLock:
        setCapsLockState(getCapsLockState());
        return true;
    case NumLock:
        setNumLockState(getNumLockState());
        return true;
    case ScrollLock:
        setScrollLockState(getScrollLockState());
        return true;
    default:
        return false;
    }
}

bool KeybdMouseReceiverSessionIce::isToggleKey(KeyValues keyValue)
{
    return keyValue == CapsLock || keyValue == NumLock || keyValue == ScrollLock;
}

bool KeybdMouseReceiverSessionIce::isKeypadKey(KeyValues keyValue)
{
    return keyValue == KeypadClear || (keyValue >= KeypadDivide && keyValue <= KeypadPlus) ||
           (keyValue >= KeypadDecimal && keyValue <= KeypadLast);
}

} // namespace OrvKeybdMouse
