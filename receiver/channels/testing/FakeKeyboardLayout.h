#pragma once

#include "platform/KeyboardLayout/KeyboardLayout.h"

#include <atomic>
#include <map>

// A keyboard layout whose answers a test sets: characters by X11 keycode (0 for the others), the
// physical layout type, Caps Lock, and a missing layout.
namespace Receiver {
namespace Testing {

class FakeKeyboardLayout : public Platform::IKeyboardLayout {
public:
    int translateKey(unsigned x11KeyCode, unsigned short& character) override
    {
        character = 0;
        if (m_missing) {
            return -1;
        }
        const auto found = m_characters.find(x11KeyCode);
        if (found != m_characters.end()) {
            character = found->second;
        }
        return 0;
    }
    PhysicalLayout physicalLayout() override { return m_physical; }
    bool isCapsLockOn() override { return m_capsLock; }

    std::map<unsigned, unsigned short> m_characters{{38, 'a'}, {125, '='}};
    std::atomic<PhysicalLayout> m_physical{PhysicalLayout::Ansi};
    std::atomic<bool> m_capsLock{false};
    std::atomic<bool> m_missing{false};
};

} // namespace Testing
} // namespace Receiver
