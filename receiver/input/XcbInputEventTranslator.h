#pragma once

#include "InputEventTranslator.h"

#include <cstdint>
#include <list>

// The platform translator for the X server's native events (xcb_generic_event_t, as a native
// event filter sees them): key presses and releases, button presses and releases, and the focus
// loss that ends a pending Caps Lock. Native key codes are the server's (evdev code + 8); the
// modifier state is turned into InputEvent's modifier bits. Events carry the virtual key code
// (translateNativeKeyCode), not the server's. Pointer events only say that pointer
// input happened: their button, position and turn come through the toolkit's events.
//
// Two sequences are recognised here:
// - Caps Lock: its press leaves a release pending; the release, or failing that the loss of focus
//   (after which the release goes to another window), gives the key-up, so the sender never keeps
//   Caps Lock held down.
// - A release of A whose press was never seen while a Super and a Shift key are held (the desktop
//   took the press for a shortcut) becomes SpecialKeySequence: the sender releases every key.
//
// UI thread only.
class XcbInputEventTranslator : public InputEventTranslator {
public:
    XcbInputEventTranslator();
    ~XcbInputEventTranslator() override;

    // nativeEvent: an xcb_generic_event_t, or null.
    InputEventPtr translate(void* nativeEvent) override;
    using InputEventTranslator::translate;
    // Native event types are not translated on their own: NoEvent for every value.
    InputEvent::EventType translateNativeEventType(unsigned nativeType) override;

    // Button press and release by X button number: presses and extra buttons give MousePress,
    // releases MouseRelease, a wheel notch (buttons 4 to 7) Wheel on its press only.
    InputEvent::EventType translateNativeMouseEvent(std::uint8_t responseType, std::uint8_t button);
    // KeyDown for a press, KeyUp for a release; a Caps Lock press leaves its release pending.
    InputEvent::EventType translateKeyState(unsigned nativeKeyCode, std::uint8_t responseType,
                                            std::uint64_t modifierFlags);
    // Keeps the list of held keys up to date and answers whether the event ends the Super, Shift
    // and A sequence described above.
    bool isSpecialKeySequence(const InputEventPtr& event);
    void initializeNativeVirtualKeyDictionary();

    // The server's modifier state in InputEvent's modifier bits.
    static std::uint64_t translateModifierState(std::uint16_t state);

    // The virtual key code (of the target's keyboard) of a server key code. The hotkeys, the
    // setup-mode keys and the keyboard channel all read these codes. A key the target's keyboard
    // does not have gets UnmappedKeyCodeBase + its server code, outside every virtual code.
    unsigned translateNativeKeyCode(unsigned nativeKeyCode) override;
    static unsigned virtualKeyCode(unsigned serverKeyCode);
    static constexpr unsigned UnmappedKeyCodeBase = 0x100;

    // Server key codes that the translator's sequences refer to.
    static constexpr unsigned KeyCodeA = 38;
    static constexpr unsigned KeyCodeCapsLock = 66;
    static constexpr unsigned KeyCodeLeftShift = 50;
    static constexpr unsigned KeyCodeRightShift = 62;
    static constexpr unsigned KeyCodeLeftSuper = 133;
    static constexpr unsigned KeyCodeRightSuper = 134;

    bool isCapsLockReleasePending() const { return m_capsLockReleasePending; }

private:
    InputEventPtr translateKey(std::uint8_t responseType, std::uint8_t keyCode, std::uint16_t state);
    InputEventPtr translateFocusOut();
    bool isHeld(unsigned nativeKeyCode) const;

    bool m_capsLockReleasePending = false;
    // Virtual key codes of the keys pressed and not yet released, in press order.
    std::list<unsigned> m_heldKeyCodes;
};
