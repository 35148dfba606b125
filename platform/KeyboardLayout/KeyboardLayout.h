#pragma once

#include <memory>
#include <string>

// The local keyboard as the key path asks about it: the character the current layout gives a key
// without modifiers, the physical layout type of the keyboard and the Caps Lock state. Keys are
// named by their X11 keycode (evdev numbering, 8 + the Linux input code). Each call reads the
// system afresh where the backend can; nothing but the keymap itself is kept.
//
// Backends: xkbcommon over the X server's keyboard when a display is reachable, xkbcommon from
// layout names otherwise, and a US table when xkbcommon has no layout data. Any thread, one call
// at a time per object.
namespace Platform {

class IKeyboardLayout {
public:
    enum class PhysicalLayout { Ansi, Iso, Jis };

    virtual ~IKeyboardLayout() = default;

    // 0 with character = the UTF-16 unit the current layout gives the key with no modifier, 0
    // when it gives none (a dead key, a key without a character, one outside the basic plane);
    // -1 when no layout can be read.
    virtual int translateKey(unsigned x11KeyCode, unsigned short& character) = 0;
    // The layout type the key path's virtual key codes have on this machine, as the target's
    // keyboard-type query would give it. There an ISO keyboard delivers the key left of 1 and the
    // key beside the left Shift with each other's codes; here keys are named by position (evdev),
    // so they arrive as an ANSI keyboard's whatever the model: Iso is never given, Jis for a JIS
    // model (keyCodeLayoutOfModel).
    virtual PhysicalLayout physicalLayout() = 0;
    virtual bool isCapsLockOn() = 0;
};

// The layout of the user's session: xkbcommon over the X server, else from the environment's
// layout names, else the US table.
std::shared_ptr<IKeyboardLayout> createSystemKeyboardLayout();
// The US layout from a built-in table, an ANSI keyboard, Caps Lock off.
std::shared_ptr<IKeyboardLayout> createUsKeyboardLayout();
// A keymap compiled from names (model "pc105", layout "de", variant "" ...); Caps Lock off. Null
// when xkbcommon is missing or cannot compile those names.
std::shared_ptr<IKeyboardLayout> createNamedKeyboardLayout(const std::string& model, const std::string& layout,
                                                           const std::string& variant);

// The physical layout type a keyboard model name stands for.
IKeyboardLayout::PhysicalLayout physicalLayoutOfModel(const std::string& model);
// What physicalLayout() gives for a keyboard of that model: its physical type, with ISO taken as
// ANSI, since this platform's key codes never come swapped.
IKeyboardLayout::PhysicalLayout keyCodeLayoutOfModel(const std::string& model);

} // namespace Platform
