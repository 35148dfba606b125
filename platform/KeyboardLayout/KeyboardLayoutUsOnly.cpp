#include "platform/KeyboardLayout/KeyboardLayout.h"

// The build without xkbcommon: only the US table.
namespace Platform {

std::shared_ptr<IKeyboardLayout> createNamedKeyboardLayout(const std::string&, const std::string&, const std::string&)
{
    return nullptr;
}

std::shared_ptr<IKeyboardLayout> createSystemKeyboardLayout()
{
    return createUsKeyboardLayout();
}

} // namespace Platform
