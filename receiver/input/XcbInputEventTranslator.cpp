#include "XcbInputEventTranslator.h"
#include "utilities/ThreadChecker.h"

#include <xcb/xproto.h>

#include <algorithm>

namespace {

using OrvKeybdMouse::KeyValues;

// The server's key codes of the keys that have a key value (a PC keyboard under evdev).
const std::pair<unsigned, KeyValues> KeyCodeTable[] = {
    {64, OrvKeybdMouse::LeftAlt},       {108, OrvKeybdMouse::RightAlt},
    {37, OrvKeybdMouse::LeftControl},   {105, OrvKeybdMouse::RightControl},
    {50, OrvKeybdMouse::LeftShift},     {62, OrvKeybdMouse::RightShift},
    {133, OrvKeybdMouse::LeftCommand},  {134, OrvKeybdMouse::RightCommand},
    {22, OrvKeybdMouse::Backspace},     {23, OrvKeybdMouse::Tab},
    {36, OrvKeybdMouse::Return},        {104, OrvKeybdMouse::Return},
    {66, OrvKeybdMouse::CapsLock},      {9, OrvKeybdMouse::Escape},
    {65, OrvKeybdMouse::Space},         {112, OrvKeybdMouse::PageUp},
    {117, OrvKeybdMouse::PageDown},     {115, OrvKeybdMouse::End},
    {110, OrvKeybdMouse::Home},         {113, OrvKeybdMouse::LeftArrow},
    {111, OrvKeybdMouse::UpArrow},      {114, OrvKeybdMouse::RightArrow},
    {116, OrvKeybdMouse::DownArrow},    {191, OrvKeybdMouse::F13},
    {118, OrvKeybdMouse::Insert},       {119, OrvKeybdMouse::ForwardDelete},
    {67, static_cast<KeyValues>(32)},   {68, static_cast<KeyValues>(33)},
    {69, static_cast<KeyValues>(34)},   {70, static_cast<KeyValues>(35)},
    {71, static_cast<KeyValues>(36)},   {72, static_cast<KeyValues>(37)},
    {73, static_cast<KeyValues>(38)},   {74, static_cast<KeyValues>(39)},
    {75, static_cast<KeyValues>(40)},   {76, static_cast<KeyValues>(41)},
    {95, static_cast<KeyValues>(42)},   {96, OrvKeybdMouse::F12},
    {192, OrvKeybdMouse::F14},          {193, OrvKeybdMouse::F15},
    {194, OrvKeybdMouse::F16},          {195, static_cast<KeyValues>(48)},
    {196, static_cast<KeyValues>(49)},  {197, static_cast<KeyValues>(50)},
    {198, OrvKeybdMouse::F20},          {77, OrvKeybdMouse::NumLock},
    {106, OrvKeybdMouse::KeypadDivide}, {63, OrvKeybdMouse::KeypadMultiply},
    {82, OrvKeybdMouse::KeypadMinus},   {86, OrvKeybdMouse::KeypadPlus},
    {91, OrvKeybdMouse::KeypadDecimal}, {90, OrvKeybdMouse::Keypad0},
    {87, static_cast<KeyValues>(65)},   {88, static_cast<KeyValues>(66)},
    {89, static_cast<KeyValues>(67)},   {83, static_cast<KeyValues>(68)},
    {84, static_cast<KeyValues>(69)},   {85, static_cast<KeyValues>(70)},
    {79, static_cast<KeyValues>(71)},   {80, static_cast<KeyValues>(72)},
    {81, OrvKeybdMouse::Keypad9},
};

// Server key codes (evdev + 8, a PC keyboard) and the virtual key codes of the same keys on the
// target's keyboard. Digits and letters are by position (US layout), as the target reads them.
const std::pair<unsigned, unsigned> VirtualKeyCodeTable[] = {
    {9, 53},    {10, 18},   {11, 19},   {12, 20},   {13, 21},   {14, 23},   {15, 22},   {16, 26},   {17, 28},
    {18, 25},   {19, 29},   {20, 27},   {21, 24},   {22, 51},   {23, 48},   {24, 12},   {25, 13},   {26, 14},
    {27, 15},   {28, 17},   {29, 16},   {30, 32},   {31, 34},   {32, 31},   {33, 35},   {34, 33},   {35, 30},
    {36, 36},   {37, 59},   {38, 0},    {39, 1},    {40, 2},    {41, 3},    {42, 5},    {43, 4},    {44, 38},
    {45, 40},   {46, 37},   {47, 41},   {48, 39},   {49, 50},   {50, 56},   {51, 42},   {52, 6},    {53, 7},
    {54, 8},    {55, 9},    {56, 11},   {57, 45},   {58, 46},   {59, 43},   {60, 47},   {61, 44},   {62, 60},
    {63, 67},   {64, 58},   {65, 49},   {66, 57},   {67, 122},  {68, 120},  {69, 99},   {70, 118},  {71, 96},
    {72, 97},   {73, 98},   {74, 100},  {75, 101},  {76, 109},  {77, 71},   {79, 89},   {80, 91},   {81, 92},
    {82, 78},   {83, 86},   {84, 87},   {85, 88},   {86, 69},   {87, 83},   {88, 84},   {89, 85},   {90, 82},
    {91, 65},   {94, 10},   {95, 103},  {96, 111},  {104, 76},  {105, 62},  {106, 75},  {108, 61},  {110, 115},
    {111, 126}, {112, 116}, {113, 123}, {114, 124}, {115, 119}, {116, 125}, {117, 121}, {118, 114}, {119, 117},
    {121, 74},  {122, 73},  {123, 72},  {125, 81},  {133, 55},  {134, 54},  {135, 110}, {191, 105}, {192, 107},
    {193, 113}, {194, 106}, {195, 64},  {196, 79},  {197, 80},  {198, 90},
};

// The top bit of a response type marks an event that a client sent; it is read like the server's.
constexpr std::uint8_t ResponseTypeMask = 0x7f;

} // namespace

XcbInputEventTranslator::XcbInputEventTranslator()
{
    initializeNativeVirtualKeyDictionary();
}

XcbInputEventTranslator::~XcbInputEventTranslator() = default;

void XcbInputEventTranslator::initializeNativeVirtualKeyDictionary()
{
    for (const auto& entry : KeyCodeTable) {
        m_nativeVirtualKeyDictionary[entry.first] = entry.second;
    }
}

unsigned XcbInputEventTranslator::virtualKeyCode(unsigned serverKeyCode)
{
    for (const auto& entry : VirtualKeyCodeTable) {
        if (entry.first == serverKeyCode) {
            return entry.second;
        }
    }
    return UnmappedKeyCodeBase + serverKeyCode;
}

unsigned XcbInputEventTranslator::translateNativeKeyCode(unsigned nativeKeyCode)
{
    return virtualKeyCode(nativeKeyCode);
}

InputEvent::EventType XcbInputEventTranslator::translateNativeEventType(unsigned)
{
    return InputEvent::NoEvent;
}

std::uint64_t XcbInputEventTranslator::translateModifierState(std::uint16_t state)
{
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT) {
        flags |= InputEvent::ShiftFlag;
    }
    if (state & XCB_MOD_MASK_LOCK) {
        flags |= InputEvent::CapsLockFlag;
    }
    if (state & XCB_MOD_MASK_CONTROL) {
        flags |= InputEvent::ControlFlag;
    }
    if (state & XCB_MOD_MASK_1) {
        flags |= InputEvent::AltFlag;
    }
    if (state & XCB_MOD_MASK_4) {
        flags |= InputEvent::CommandFlag;
    }
    return flags;
}

InputEventPtr XcbInputEventTranslator::translate(void* nativeEvent)
{
    TELVANE_ASSERT_UI_THREAD();
    if (nativeEvent == nullptr) {
        return std::make_shared<InputEvent>(InputEvent::NoEvent);
    }
    const auto* generic = static_cast<const xcb_generic_event_t*>(nativeEvent);
    const std::uint8_t responseType = generic->response_type & ResponseTypeMask;
    switch (responseType) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto* key = static_cast<const xcb_key_press_event_t*>(nativeEvent);
        return translateKey(responseType, key->detail, key->state);
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* button = static_cast<const xcb_button_press_event_t*>(nativeEvent);
        return std::make_shared<InputEvent>(translateNativeMouseEvent(responseType, button->detail));
    }
    case XCB_FOCUS_OUT:
        return translateFocusOut();
    default:
        return std::make_shared<InputEvent>(InputEvent::NoEvent);
    }
}

InputEvent::EventType XcbInputEventTranslator::translateNativeMouseEvent(std::uint8_t responseType, std::uint8_t button)
{
    // Buttons 4 to 7 are the wheel's notches, each a press and a release; one notch is one turn.
    const bool wheel = button >= 4 && button <= 7;
    if (responseType == XCB_BUTTON_PRESS) {
        return wheel ? InputEvent::Wheel : InputEvent::MousePress;
    }
    if (responseType == XCB_BUTTON_RELEASE && !wheel) {
        return InputEvent::MouseRelease;
    }
    return InputEvent::NoEvent;
}

InputEvent::EventType XcbInputEventTranslator::translateKeyState(unsigned nativeKeyCode, std::uint8_t responseType,
                                                                 std::uint64_t)
{
    if (responseType == XCB_KEY_PRESS) {
        if (nativeKeyCode == KeyCodeCapsLock) {
            m_capsLockReleasePending = true;
        }
        return InputEvent::KeyDown;
    }
    if (nativeKeyCode == KeyCodeCapsLock) {
        m_capsLockReleasePending = false;
    }
    return InputEvent::KeyUp;
}

bool XcbInputEventTranslator::isHeld(unsigned nativeKeyCode) const
{
    return std::find(m_heldKeyCodes.begin(), m_heldKeyCodes.end(), nativeKeyCode) != m_heldKeyCodes.end();
}

InputEventPtr XcbInputEventTranslator::translateKey(std::uint8_t responseType, std::uint8_t keyCode,
                                                    std::uint16_t state)
{
    const std::uint64_t flags = translateModifierState(state);
    // The server repeats a held key as further presses without releases.
    const unsigned virtualCode = virtualKeyCode(keyCode);
    const bool repeat = responseType == XCB_KEY_PRESS && isHeld(virtualCode);
    auto result = std::make_shared<InputEvent>(translateKeyState(keyCode, responseType, flags),
                                               translateNativeKeyValue(keyCode), flags, virtualCode, repeat);
    if (isSpecialKeySequence(result)) {
        result->type = InputEvent::SpecialKeySequence;
    }
    return result;
}

InputEventPtr XcbInputEventTranslator::translateFocusOut()
{
    if (!m_capsLockReleasePending) {
        return std::make_shared<InputEvent>(InputEvent::NoEvent);
    }
    m_capsLockReleasePending = false;
    return std::make_shared<InputEvent>(InputEvent::KeyUp, translateNativeKeyValue(KeyCodeCapsLock), 0,
                                        virtualKeyCode(KeyCodeCapsLock), false);
}

bool XcbInputEventTranslator::isSpecialKeySequence(const InputEventPtr& event)
{
    if (event->type == InputEvent::KeyDown) {
        // A repeat adds nothing: a release removes every press of its key anyway, and a key held
        // for a minute would otherwise leave thousands of entries.
        if (!event->isAutoRepeat) {
            m_heldKeyCodes.push_back(event->nativeKeyCode);
        }
        return false;
    }
    // The held list and the event carry virtual key codes.
    const unsigned a = virtualKeyCode(KeyCodeA);
    if (!m_heldKeyCodes.empty() && event->nativeKeyCode == a && !isHeld(a) &&
        (isHeld(virtualKeyCode(KeyCodeLeftSuper)) || isHeld(virtualKeyCode(KeyCodeRightSuper))) &&
        (isHeld(virtualKeyCode(KeyCodeLeftShift)) || isHeld(virtualKeyCode(KeyCodeRightShift)))) {
        m_heldKeyCodes.clear();
        return true;
    }
    m_heldKeyCodes.remove(event->nativeKeyCode);
    return false;
}
