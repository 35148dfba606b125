/*
 * Answers key questions from a fixed table without asking the system, so it needs neither a
 * display nor layout data. Keycodes index the table directly, a few lone keys are handled apart,
 * and the object holds no state. The model-name functions at the end are independent of the class;
 * the xkbcommon backend uses them too.
 */
#include "platform/KeyboardLayout/KeyboardLayout.h"

#include <cstring>

namespace Platform {
namespace {

// Unshifted characters of the US layout by evdev keycode, from the digit row to the slash key.
constexpr unsigned FIRST_KEY = 10;
// The index is the keycode minus 10: 38 gives 28, which is 'a'. The \0 entries keep the places of
// keys without a character, such as 50; removing one would shift every later key.
constexpr const char* ROWS = "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./";

class UsKeyboardLayout : public IKeyboardLayout {
public:
    int translateKey(unsigned x11KeyCode, unsigned short& character) override
    {
        character = 0;
        // strlen would stop at the first \0, after 12 characters; the 52 entries cover keycodes 10
        // to 61.
        const std::size_t length = 52;
        if (x11KeyCode >= FIRST_KEY && x11KeyCode < FIRST_KEY + length) {
            character = static_cast<unsigned char>(ROWS[x11KeyCode - FIRST_KEY]);
        } else if (x11KeyCode == 65) {
            character = ' ';
        } else if (x11KeyCode == 94) {
            character = '<';
        } else if (x11KeyCode == 125) {
            character = '=';
        }
        return 0;
    }
    PhysicalLayout physicalLayout() override { return PhysicalLayout::Ansi; }
    bool isCapsLockOn() override { return false; }
};

} // namespace

std::shared_ptr<IKeyboardLayout> createUsKeyboardLayout()
{
    return std::make_shared<UsKeyboardLayout>();
}

IKeyboardLayout::PhysicalLayout physicalLayoutOfModel(const std::string& model)
{
    if (model == "pc102" || model == "pc105" || model.find("_iso") != std::string::npos) {
        return IKeyboardLayout::PhysicalLayout::Iso;
    }
    if (model == "jp106" || model.find("_jis") != std::string::npos) {
        return IKeyboardLayout::PhysicalLayout::Jis;
    }
    return IKeyboardLayout::PhysicalLayout::Ansi;
}

IKeyboardLayout::PhysicalLayout keyCodeLayoutOfModel(const std::string& model)
{
    const IKeyboardLayout::PhysicalLayout physical = physicalLayoutOfModel(model);
    return physical == IKeyboardLayout::PhysicalLayout::Iso ? IKeyboardLayout::PhysicalLayout::Ansi : physical;
}

} // namespace Platform
