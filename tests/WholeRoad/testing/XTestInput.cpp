#include "tests/WholeRoad/testing/XTestInput.h"

#include "receiver/input/KeyValues.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Last: the X headers define short macro names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace WholeRoad {
namespace {

using namespace OrvKeybdMouse;

// The keysym of each key the legacy path names by its key value.
KeySym keysymOfKeyValue(int value)
{
    static const std::map<int, KeySym> kKeys = {{LeftAlt, XK_Alt_L},
                                                {RightAlt, XK_Alt_R},
                                                {LeftControl, XK_Control_L},
                                                {RightControl, XK_Control_R},
                                                {LeftShift, XK_Shift_L},
                                                {RightShift, XK_Shift_R},
                                                {LeftCommand, XK_Super_L},
                                                {RightCommand, XK_Super_R},
                                                {Backspace, XK_BackSpace},
                                                {Tab, XK_Tab},
                                                {KeypadClear, XK_Clear},
                                                {Return, XK_Return},
                                                {CapsLock, XK_Caps_Lock},
                                                {Escape, XK_Escape},
                                                {Space, XK_space},
                                                {PageUp, XK_Prior},
                                                {PageDown, XK_Next},
                                                {End, XK_End},
                                                {Home, XK_Home},
                                                {LeftArrow, XK_Left},
                                                {UpArrow, XK_Up},
                                                {RightArrow, XK_Right},
                                                {DownArrow, XK_Down},
                                                {F13, XK_F13},
                                                {Insert, XK_Insert},
                                                {ForwardDelete, XK_Delete},
                                                {F14, XK_F14},
                                                {F15, XK_F15},
                                                {F16, XK_F16},
                                                {F20, XK_F20},
                                                {NumLock, XK_Num_Lock},
                                                {ScrollLock, XK_Scroll_Lock},
                                                {KeypadDivide, XK_KP_Divide},
                                                {KeypadMultiply, XK_KP_Multiply},
                                                {KeypadMinus, XK_KP_Subtract},
                                                {KeypadPlus, XK_KP_Add},
                                                {KeypadDecimal, XK_KP_Decimal}};
    const auto found = kKeys.find(value);
    if (found != kKeys.end()) {
        return found->second;
    }
    if (value >= F1 && value <= F12) {
        return XK_F1 + static_cast<KeySym>(value - F1);
    }
    if (value > F16 && value < F20) { // F17 to F19 lie between
        return XK_F17 + static_cast<KeySym>(value - F16 - 1);
    }
    if (value >= Keypad0 && value <= Keypad9) {
        return XK_KP_0 + static_cast<KeySym>(value - Keypad0);
    }
    return NoSymbol;
}

// The keysym of one UTF-16 code unit: Latin-1 keysyms are the characters themselves, the control
// characters a key gives have their own, and the rest are Unicode keysyms.
KeySym keysymOfCharacter(int character)
{
    switch (character) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0a:
    case 0x0d:
        return XK_Return;
    case 0x1b:
        return XK_Escape;
    case 0x7f:
        return XK_Delete;
    default:
        break;
    }
    if ((character >= 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff)) {
        return static_cast<KeySym>(character);
    }
    if (character > 0xff && character <= 0xffff) {
        return 0x01000000 | static_cast<KeySym>(character);
    }
    return NoSymbol;
}

} // namespace

XTestInput::XTestInput()
{
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
        throw std::runtime_error("the X display for the sender's input cannot be opened");
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        throw std::runtime_error("the X display has no XTest extension: the sender's input cannot reach it");
    }
}

XTestInput::~XTestInput()
{
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

unsigned XTestInput::keycodeOf(const IKeyInputEvent& event, bool& needsShift)
{
    needsShift = false;
    switch (event.valueType) {
    case RemoteIndexValue: {
        const int code = m_codeMap.getSystemCode(event.value);
        return code > 0 && code < 256 ? static_cast<unsigned>(code) : 0;
    }
    case KeyCodeValue: {
        const KeySym symbol = keysymOfKeyValue(event.value);
        return symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    }
    case UnicodeValue: {
        const KeySym symbol = keysymOfCharacter(event.value);
        if (symbol == NoSymbol) {
            return 0;
        }
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code != 0) {
            // A character on the key's second level (a capital, most punctuation) needs Shift,
            // which the receiver may or may not hold down itself.
            needsShift = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol &&
                         XkbKeycodeToKeysym(m_display, code, 0, 1) == symbol;
        }
        return code;
    }
    default:
        return 0;
    }
}

void XTestInput::key(const IKeyInputEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool down = event.eventType == KeyDown;
    unsigned keycode = 0;
    bool needsShift = false;
    if (event.valueType == UnicodeValue && !down) {
        const auto pressed = m_pressedCharacters.find(event.value);
        if (pressed != m_pressedCharacters.end()) {
            keycode = pressed->second;
            m_pressedCharacters.erase(pressed);
        }
    }
    if (keycode == 0) {
        keycode = keycodeOf(event, needsShift);
    }
    if (keycode == 0) {
        warnOnce("no key on the X display for value " + std::to_string(event.value) + " of type " +
                 std::to_string(static_cast<int>(event.valueType)));
        return;
    }
    const unsigned shift = needsShift ? XKeysymToKeycode(m_display, XK_Shift_L) : 0;
    if (down && shift != 0) {
        press(shift, true);
    }
    press(keycode, down);
    if (down && shift != 0) {
        press(shift, false);
    }
    if (down && event.valueType == UnicodeValue) {
        m_pressedCharacters[event.value] = keycode;
    }
    XFlush(m_display);
}

void XTestInput::mouse(const IMouseInputEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each pointer event as it is put in, so that a drag that went astray shows where it went.
    static const char* const kTypes[] = {"down", "up", "move", "sync", "other"};
    const auto type = static_cast<std::size_t>(event.type);
    std::fprintf(stderr, "senderHost: pointer %s at %d,%d button %d\n", type < 5 ? kTypes[type] : "unknown", event.x,
                 event.y, static_cast<int>(event.button));
    if (!moveTo(event.x, event.y)) {
        return;
    }
    if (event.type == MouseDown || event.type == MouseUp) {
        const unsigned button = event.button == LeftButton     ? 1
                                : event.button == MiddleButton ? 2
                                : event.button == RightButton  ? 3
                                                               : 0;
        if (button != 0) {
            XTestFakeButtonEvent(m_display, button, event.type == MouseDown, CurrentTime);
        }
    }
    XFlush(m_display);
}

void XTestInput::wheel(const IWheelInputEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!moveTo(event.x, event.y)) {
        return;
    }
    // One click of a wheel is 120; a sender takes at most ten clicks of one event.
    const unsigned button = event.delta > 0 ? 4 : 5;
    const int clicks = std::min(10, std::max(1, std::abs(event.delta) / 120));
    for (int i = 0; event.delta != 0 && i < clicks; ++i) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    XFlush(m_display);
}

void XTestInput::press(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
}

bool XTestInput::moveTo(int x, int y)
{
    const int screen = DefaultScreen(m_display);
    if (x < 0 || y < 0 || x >= DisplayWidth(m_display, screen) || y >= DisplayHeight(m_display, screen)) {
        warnOnce("a pointer position off the X display: " + std::to_string(x) + "," + std::to_string(y));
        return false;
    }
    XTestFakeMotionEvent(m_display, screen, x, y, CurrentTime);
    return true;
}

void XTestInput::warnOnce(const std::string& what)
{
    if (!m_warned[what]) {
        m_warned[what] = true;
        std::fprintf(stderr, "senderHost: input dropped: %s\n", what.c_str());
    }
}

} // namespace WholeRoad
