#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Setting names with a numbered part ("Telvane.Session.12.Hostname", "Display.3.Width"), read by
// a single pass over the name: a name comes from files and command lines the person or a sender
// hands over, and a backtracking regular expression recurses once per character of it (a name of
// fifty thousand digits overflows the stack). Digits are the ASCII digits; any thread.
namespace Utilities {
namespace NumberedName {

// Where prefix, one or more digits and a '.' that begin at position at of name end (the position
// after the '.'), or std::string::npos when name has no such part there.
std::size_t partEnd(std::string_view name, std::size_t at, std::string_view prefix);

// name without prefix, its digits and the '.' after them at its front; name itself when it does
// not begin so.
std::string withoutPrefix(const std::string& name, std::string_view prefix);

// Whether prefix (not empty), one or more digits and a '.' occur anywhere in name.
bool holdsPart(std::string_view name, std::string_view prefix);

// Whether name is a per-session display setting as the settings have always been told apart:
// "Telvane", any character, "Session", any character, digits, any character, "Display" and at
// least one more character, where "any character" is anything but a line break.
bool isPerSessionDisplayName(std::string_view name);

} // namespace NumberedName
} // namespace Utilities
