#include "utilities/NumberedName.h"

namespace Utilities {
namespace NumberedName {
namespace {

bool isNameDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

std::size_t digitsFrom(std::string_view name, std::size_t at)
{
    std::size_t end = at;
    while (end < name.size() && isNameDigit(name[end])) {
        ++end;
    }
    return end;
}

bool literalAt(std::string_view name, std::size_t at, std::string_view literal)
{
    return at <= name.size() && name.substr(at, literal.size()) == literal;
}

// "Display", then one or more characters up to the end, none a line break.
bool displayTailAt(std::string_view name, std::size_t at)
{
    if (!literalAt(name, at, "Display")) {
        return false;
    }
    const std::size_t rest = at + 7;
    if (rest >= name.size()) {
        return false;
    }
    for (std::size_t i = rest; i < name.size(); ++i) {
        if (isLineBreak(name[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t partEnd(std::string_view name, std::size_t at, std::string_view prefix)
{
    if (!literalAt(name, at, prefix)) {
        return std::string::npos;
    }
    const std::size_t digits = at + prefix.size();
    const std::size_t end = digitsFrom(name, digits);
    if (end == digits || end >= name.size() || name[end] != '.') {
        return std::string::npos;
    }
    return end + 1;
}

std::string withoutPrefix(const std::string& name, std::string_view prefix)
{
    const std::size_t end = partEnd(name, 0, prefix);
    return end == std::string::npos ? name : name.substr(end);
}

bool holdsPart(std::string_view name, std::string_view prefix)
{
    // The digits after one occurrence end before the next occurrence can begin, so the name is
    // read about once whatever it holds.
    for (std::size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at + 1)) {
        if (partEnd(name, at, prefix) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isPerSessionDisplayName(std::string_view name)
{
    if (!literalAt(name, 0, "Telvane") || name.size() < 16 || isLineBreak(name[7]) || !literalAt(name, 8, "Session") ||
        isLineBreak(name[15])) {
        return false;
    }
    const std::size_t digits = 16;
    const std::size_t end = digitsFrom(name, digits);
    const std::size_t run = end - digits;
    if (run == 0) {
        return false;
    }
    // The character between the number and "Display" is the one after the digits, or, with two
    // digits or more, the last digit itself.
    if (end < name.size() && !isLineBreak(name[end]) && displayTailAt(name, end + 1)) {
        return true;
    }
    return run >= 2 && displayTailAt(name, end);
}

} // namespace NumberedName
} // namespace Utilities
