#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "utilities/Log/LogStream.h"

#include <map>

namespace OrvKeybdMouse {
namespace {

// On ISO keyboards the key left of 1 and the key beside the left Shift come with each other's
// virtual key codes.
const std::map<int, int> ISO_KEYBOARD_OVERRIDES{{10, 50}, {50, 10}};

// macOS virtual key -> X11 keycode, from the key code map's default table (the override file
// moves remote indices, not the local keyboard's keys).
const std::map<int, int>& virtualKeyToX11()
{
    static const std::map<int, int> table = [] {
        std::map<int, int> keys;
        const KeyboardCodeMap defaults(KeyboardCodeMap::MacVirtualKey);
        for (const auto& row : defaults.getCurrentCodeMap()) {
            const int mac = row.second.codes[KeyboardCodeMap::MacVirtualKey];
            const int x11 = row.second.codes[KeyboardCodeMap::X11KeyCode];
            if (mac != -1 && x11 != -1) {
                keys.emplace(mac, x11);
            }
        }
        return keys;
    }();
    return table;
}

} // namespace

IceUtil::Handle<MacKeybdMouseReceiverSessionIce>
MacKeybdMouseReceiverSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                        std::shared_ptr<Platform::IKeyboardLayout> layout)
{
    if (!layout) {
        layout = Platform::createSystemKeyboardLayout();
    }
    IceUtil::Handle<MacKeybdMouseReceiverSessionIce> session =
        new MacKeybdMouseReceiverSessionIce(communicator, adapter, std::move(layout));
    session->m_servant =
        new OrvCore::DeviceSessionIceImpl<OrvCore::DeviceSessionIceIntf>(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

MacKeybdMouseReceiverSessionIce::MacKeybdMouseReceiverSessionIce(const Ice::CommunicatorPtr& communicator,
                                                                 const Ice::ObjectAdapterPtr& adapter,
                                                                 std::shared_ptr<Platform::IKeyboardLayout> layout)
    : KeybdMouseReceiverSessionIce(communicator, adapter), m_layout(std::move(layout))
{
    m_capsLockState = getCapsLockState();
    m_keyboardCodeMap.switchSystemType(KeyboardCodeMap::MacVirtualKey);
}

bool MacKeybdMouseReceiverSessionIce::handleInputEvent(const InputEventPtr& event)
{
    switch (event->type) {
    case InputEvent::ExtendedMousePress:
    case InputEvent::ExtendedMouseRelease:
    case InputEvent::HorizontalWheel:
        return true;
    default:
        return KeybdMouseReceiverSessionIce::handleInputEvent(event);
    }
}

bool MacKeybdMouseReceiverSessionIce::getCapsLockState()
{
    return isKeyboardToggleFlag(ALPHA_SHIFT_MASK);
}

bool MacKeybdMouseReceiverSessionIce::isKeyboardToggleFlag(unsigned mask)
{
    return (mask & ALPHA_SHIFT_MASK) != 0 && m_layout && m_layout->isCapsLockOn();
}

int MacKeybdMouseReceiverSessionIce::adjustKeycodeForKeyboardLayout(int virtualKey)
{
    const auto swapped = ISO_KEYBOARD_OVERRIDES.find(virtualKey);
    // The layout type is asked only for the two keys concerned.
    if (swapped != ISO_KEYBOARD_OVERRIDES.end() && m_layout &&
        m_layout->physicalLayout() == Platform::IKeyboardLayout::PhysicalLayout::Iso) {
        return swapped->second;
    }
    return virtualKey;
}

void MacKeybdMouseReceiverSessionIce::handleKeyEvent(const InputEventPtr& event)
{
    if (!m_directKeyPrx || m_keyboardMapMode != MapDirect) {
        handleLegacyKeyEvent(event);
        return;
    }
    if (!isToggleKey(event->keyValue)) {
        const bool capsLock = getCapsLockState();
        if (capsLock != m_capsLockState) {
            setCapsLockState(capsLock);
            m_capsLockState = capsLock;
        }
    }
    const int code = adjustKeycodeForKeyboardLayout(static_cast<int>(event->nativeKeyCode));
    const int index = m_keyboardCodeMap.getRemoteIndex(code);
    if (index != -1) {
        IKeyInputEvent key;
        key.eventType = event->type == InputEvent::KeyDown ? KeyDown : KeyUp;
        key.valueType = RemoteIndexValue;
        key.value = index;
        key.keypad = false;
        sendDirectKeyEvent(key);
        return;
    }
    LOG_WARN("No mapping for native virtual key " << code << ", reverting to legacy mapping");
    handleLegacyKeyEvent(event);
}

void MacKeybdMouseReceiverSessionIce::handleLegacyKeyEvent(const InputEventPtr& event)
{
    if (handleToggleKey(event->keyValue)) {
        return;
    }
    IKeyInputEvent key;
    key.eventType = event->type == InputEvent::KeyDown ? KeyDown : KeyUp;
    key.valueType = KeyCodeValue;
    key.value = 0;
    key.keypad = isKeypadKey(event->keyValue, event->nativeKeyCode);
    if (event->keyValue != NoKeyValue) {
        key.value = event->keyValue;
        sendKeyEvent(key);
        return;
    }
    unsigned short character = 0;
    if (translateVirtualKeyToUnicode(static_cast<unsigned short>(event->nativeKeyCode), character) != 0) {
        LOG_ERROR("Key translation appears to have failed\n\ttranslation data: event type="
                  << key.eventType << " value type=" << key.valueType << " key value=" << key.value
                  << " keypad=" << (key.keypad ? 1 : 0) << "\n\tevent data: type=" << event->type
                  << " keycode=" << event->nativeKeyCode
                  << "\nThis error may indicate an unsupported keyboard layout in use on the receiver");
        return;
    }
    // A key without a character of its own (a dead key waiting for the next one) still goes, as
    // character 0, so the sender sees the key.
    key.value = character;
    key.valueType = UnicodeValue;
    sendKeyEvent(key);
}

int MacKeybdMouseReceiverSessionIce::translateVirtualKeyToUnicode(unsigned short virtualKey, unsigned short& character)
{
    character = 0;
    if (!m_layout) {
        LOG_ERROR("MacKeyboardMouseReceiverSession::translateVirtualKeyToUnicode: could not find a valid keyboard "
                  "layout.");
        return -1;
    }
    const auto x11 = virtualKeyToX11().find(virtualKey);
    if (x11 == virtualKeyToX11().end()) {
        return -1;
    }
    const int status = m_layout->translateKey(static_cast<unsigned>(x11->second), character);
    if (status != 0) {
        LOG_ERROR("MacKeyboardMouseReceiverSession::translateVirtualKeyToUnicode: could not find a valid keyboard "
                  "layout.");
    }
    return status;
}

bool MacKeybdMouseReceiverSessionIce::isKeypadKey(KeyValues keyValue, unsigned nativeKeyCode)
{
    if (KeybdMouseReceiverSessionIce::isKeypadKey(keyValue)) {
        setNumLockState(getNumLockState());
        return true;
    }
    return nativeKeyCode == 81;
}

void MacKeybdMouseReceiverSessionIce::sendCtrlAltDel()
{
    if (!isConnectionAlive()) {
        return;
    }
    releaseAllKeys();
    const struct {
        InputEvent::EventType type;
        KeyValues key;
        unsigned native;
    } sequence[] = {{InputEvent::KeyDown, RightControl, 62},   {InputEvent::KeyDown, RightAlt, 61},
                    {InputEvent::KeyDown, ForwardDelete, 117}, {InputEvent::KeyUp, ForwardDelete, 117},
                    {InputEvent::KeyUp, RightAlt, 61},         {InputEvent::KeyUp, RightControl, 62}};
    for (const auto& step : sequence) {
        handleKeyEvent(std::make_shared<InputEvent>(step.type, step.key, 0UL, step.native, false));
    }
}

} // namespace OrvKeybdMouse
