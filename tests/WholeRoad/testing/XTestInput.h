#pragma once

#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "receiver/channels/KeyboardCodeMap.h"

#include <map>
#include <mutex>

// Xlib's Display, kept out of this header: the X headers define short macro names.
struct _XDisplay;

namespace WholeRoad {

// Puts the keys and the pointer a receiver sends into an X display through the XTest extension,
// as a person at the sender would type and click: a key of the direct path by the key-code map's
// X11 column (the inverse of the receiver's map), a key of the legacy path by its key value or
// character as a keysym of the display's own keyboard map; pointer moves, buttons 1 to 3 and the
// wheel at the positions given. Input the display cannot take (no key for a character, a position
// off the screen) is dropped, and each kind told once on standard error. Each pointer event is
// told there too, as it goes in.
//
// Threads: any; the calls are serialised on the object's own X connection.
class XTestInput : public SenderSimulator::InputSink {
public:
    // Opens its own connection to the X display named by DISPLAY; throws std::runtime_error when it
    // cannot, or when the display has no XTest extension.
    XTestInput();
    ~XTestInput() override;
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    void key(const OrvKeybdMouse::IKeyInputEvent& event) override;
    void mouse(const OrvKeybdMouse::IMouseInputEvent& event) override;
    void wheel(const OrvKeybdMouse::IWheelInputEvent& event) override;

private:
    // The X key code of a key event, 0 when the display has none for it. A character's key also
    // says whether it needs Shift on the display's map.
    unsigned keycodeOf(const OrvKeybdMouse::IKeyInputEvent& event, bool& needsShift);
    void press(unsigned keycode, bool down);
    // False, with a warning, for a position off the screen: the event is then dropped.
    bool moveTo(int x, int y);
    void warnOnce(const std::string& what);

    std::mutex m_mutex;
    _XDisplay* m_display = nullptr;
    KeyboardCodeMap m_codeMap{KeyboardCodeMap::X11KeyCode};
    // The key a character was pressed with, so that its release lets go of the same key.
    std::map<int, unsigned> m_pressedCharacters;
    std::map<std::string, bool> m_warned;
};

} // namespace WholeRoad
