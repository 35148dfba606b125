#pragma once

#include "platform/KeyboardLayout/KeyboardLayout.h"
#include "receiver/channels/KeybdMouseReceiverSessionIce.h"

#include <memory>

// The keyboard and mouse session of this platform. A key goes one of two ways:
// - direct: its native (macOS virtual) key code, after the ISO fix-up, is looked up in the key
//   code map and sent as a remote key index over the sender's direct-key facet, so the sender
//   presses the same physical key whatever its own layout;
// - legacy: a key with a key value is sent as that code, any other key as the character the local
//   layout gives it without modifiers; a key the layout gives no character (a dead key) is not
//   sent at all.
// Extended mouse buttons and the horizontal wheel are not sent on this platform.
//
// Threads: as the base, the one thread that hands over input. The keyboard layout object is read
// on every call that needs it.
namespace OrvKeybdMouse {

class MacKeybdMouseReceiverSessionIce : public KeybdMouseReceiverSessionIce {
public:
    // The session with its servant in place, on the system's keyboard layout (or the one given).
    static IceUtil::Handle<MacKeybdMouseReceiverSessionIce>
    create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
           std::shared_ptr<Platform::IKeyboardLayout> layout = nullptr);

    bool handleInputEvent(const InputEventPtr& event) override;
    bool getCapsLockState() override;
    bool getNumLockState() override { return true; }
    void sendCtrlAltDel() override;
    void handleKeyEvent(const InputEventPtr& event) override;
    bool isKeypadKey(KeyValues keyValue, unsigned nativeKeyCode) override;

    void handleLegacyKeyEvent(const InputEventPtr& event);
    // 0 and the key's unmodified character (0 when the layout gives none); non-zero without a
    // layout or for a key this platform has no X11 keycode for.
    int translateVirtualKeyToUnicode(unsigned short virtualKey, unsigned short& character);
    int adjustKeycodeForKeyboardLayout(int virtualKey);
    bool isKeyboardToggleFlag(unsigned mask);

    // Alpha-shift, the Caps Lock bit of the system's modifier flags.
    static constexpr unsigned ALPHA_SHIFT_MASK = 0x10000;

protected:
    MacKeybdMouseReceiverSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                    std::shared_ptr<Platform::IKeyboardLayout> layout);

    bool m_capsLockState = false;

private:
    std::shared_ptr<Platform::IKeyboardLayout> m_layout;
};
typedef IceUtil::Handle<MacKeybdMouseReceiverSessionIce> MacKeybdMouseReceiverSessionIcePtr;

} // namespace OrvKeybdMouse
