#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/channels/KeybdMouseReceiverSessionIntf.h"
#include "receiver/channels/KeyboardCodeMap.h"

#include <DirectKeyInput.h>
#include <IExtendedMouseEvent.h>
#include <ITabletInput.h>
#include <KeybdMouseSessionIceIntf.h>

#include <exception>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// The receiver's end of the keyboard and mouse channel, over the session framework. connect
// pairs it with the sender's keyboard and mouse object and probes, with two-way calls, which
// optional features the sender has: one-way mouse moves, the extended-mouse, direct-key and tablet
// facets. Input then travels as one-way calls (mouse moves two-way only when the sender cannot
// take them one-way); every sender first checks that the channel is alive, and a failed call is
// logged once, clears the alive flag and is not retried. Held keys and buttons are recorded so
// they can all be released at once.
//
// Threads: connect on the device factory's caller; every input operation on the one thread that
// hands over input (the held-input records take no lock). The framework's flags are read under the
// session's lock. The class is abstract: the platform session supplies key handling.
namespace OrvKeybdMouse {

// Held keys by (eventType, valueType, value, keypad), then by the path the key-down took
// (true: the direct-key facet).
struct PressedKeyOrder {
    bool operator()(const std::pair<IKeyInputEvent, bool>& a, const std::pair<IKeyInputEvent, bool>& b) const;
};

class KeybdMouseReceiverSessionIce : public OrvCore::DeviceSessionIce<KeybdMouseReceiverSessionIntf> {
public:
    typedef std::set<std::pair<IKeyInputEvent, bool>, PressedKeyOrder> PressedKeys;

    KeybdMouseReceiverSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter);

    // The framework's connect, then the capability probe. Exceptions other than a missing
    // operation of the probe pass to the caller.
    void connect(const OrvCore::SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter,
                 const std::string& endpoints, const std::string& adapterName,
                 const std::string& identityText) override;
    using OrvCore::DeviceSessionIce<KeybdMouseReceiverSessionIntf>::connect;

    bool handleInputEvent(const InputEventPtr& event) override;
    bool getCapsLockState() override { return false; }
    bool getNumLockState() override { return false; }
    bool getScrollLockState() override { return false; }
    void setCapsLockState(bool locked) override;
    void setNumLockState(bool locked) override;
    void setScrollLockState(bool locked) override;

    virtual void sendCtrlAltDel() = 0;
    virtual void enableCtrlAltDeletePassThrough() {}
    virtual void disableCtrlAltDeletePassThrough() {}
    virtual bool isRelativeMouseMoveSupported() { return false; }
    // 0 no tablet facet, 1 a facet whose sender cannot inject, 2 tablet input available.
    virtual int getTabletSupport();
    virtual void handleKeyEvent(const InputEventPtr& event) = 0;
    virtual void handleMouseEvent(const InputEventPtr& event);
    virtual void handleWheelEvent(const InputEventPtr& event);
    virtual void handleHorizontalWheelMsg(const InputEventPtr& event);
    virtual void handleExtendedMouseEvent(const InputEventPtr& event);
    virtual bool handleTabletInputEvent(const InputEventPtr& event);
    virtual bool isKeypadKey(KeyValues keyValue, unsigned nativeKeyCode) = 0;

    void setKeyboardMapMode(int mode);
    int getKeyboardMapMode() const { return m_keyboardMapMode; }
    bool loadKeyboardMapFile(const std::string& path) { return m_keyboardCodeMap.loadKeycodeMap(path); }
    const KeyboardCodeMap& getKeyboardCodeMap() const { return m_keyboardCodeMap; }
    bool getMouseSyncEnabled() const { return m_mouseSyncEnabled; }
    // Connected, enabled and alive.
    bool isConnectionAlive();

    // Asks the sender (two-way) to snap its pointer; true when it confirmed enable.
    bool setMouseSync(bool enable);
    // Asks the same without waiting for the answer: false, asking nothing, when the channel is not
    // alive (mouse sync is off then, as setMouseSync answers). Otherwise answered runs once, on
    // the Ice thread that received the answer (or on the caller's, when the request could not be
    // sent), with the call's failure or null; the owner's thread then gives that to
    // finishMouseSync. The call has the bound of the channel's two-way proxy, as setMouseSync.
    bool setMouseSyncAsync(bool enable, std::function<void(std::exception_ptr)> answered);
    // Applies what answered got as setMouseSync applies its call's outcome (the mouse-sync flag,
    // the log line or the failure rule); whether mouse sync is on.
    bool finishMouseSync(bool enable, const std::exception_ptr& failure);
    // The pointer's position only; held buttons and the last position stay as they are.
    void syncMouse(int x, int y);
    void releaseAllKeys();
    void releaseAllMouseButtons();
    bool isKeyDown(int value) const;

    const PressedKeys& pressedKeys() const { return m_pressedKeys; }
    const std::set<MouseButton>& pressedMouseButtons() const { return m_pressedMouseButtons; }
    const std::vector<ExtendedButton>& pressedExtendedButtons() const { return m_pressedExtendedButtons; }

protected:
    void sendKeyEvent(const IKeyInputEvent& event);
    void sendDirectKeyEvent(const IKeyInputEvent& event);
    void sendMouseEvent(const IMouseInputEvent& event);
    void sendWheelEvent(const IWheelInputEvent& event);
    void sendHorizontalWheelMsg(const IWheelInputEvent& event);
    void sendExtendedMouseEvent(const IExtendedMouseEvent& event);
    void sendTabletInputEvent(const ITabletInputEvent& event);

    bool handleToggleKey(KeyValues keyValue);
    static bool isToggleKey(KeyValues keyValue);
    static bool isKeypadKey(KeyValues keyValue);

    ExtendedMouseFacetPrx m_extendedMousePrx;
    IDirectKeyInputPrx m_directKeyPrx;
    int m_keyboardMapMode = -1;
    ITabletInputPrx m_tabletInputPrx;
    KeyboardCodeMap m_keyboardCodeMap;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    bool m_mouseSyncEnabled = false;
    KeybdMouseSessionIceIntfPrx m_keyPrx;
    KeybdMouseSessionIceIntfPrx m_mousePrx;
    PressedKeys m_pressedKeys;
    std::vector<ExtendedButton> m_pressedExtendedButtons;
    std::set<MouseButton> m_pressedMouseButtons;
    bool m_tabletInputSupported = false;

private:
    void probeCapabilities();
    void probeTablet(const Ice::ObjectPrx& twoway);
    // Runs call when the channel is alive; false when skipped or failed (failure rule applied).
    template <typename Call> bool guarded(Call&& call);
    void failed(const IceUtil::Exception& ex);
    void updateKeyboardState(const IKeyInputEvent& event, bool direct);
    void updateMouseButtonList(const IMouseInputEvent& event);
};
typedef IceUtil::Handle<KeybdMouseReceiverSessionIce> KeybdMouseReceiverSessionIcePtr;

} // namespace OrvKeybdMouse
