#include "utilities/Network/IceProxyText.h"

namespace Utilities {
namespace IceProxyText {
namespace {

// White space as the regular expressions' \s reads it in the classic locale.
bool isProxyBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isPortDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where a match that begins at position at ends, or at itself when none begins there.
std::size_t hostMatchEnd(const std::string& text, std::size_t at)
{
    if (at + 3 >= text.size() || text[at] != '-' || text[at + 1] != 'h' || !isProxyBlank(text[at + 2]) ||
        isProxyBlank(text[at + 3])) {
        return at;
    }
    std::size_t end = at + 4;
    while (end < text.size() && !isProxyBlank(text[end])) {
        ++end;
    }
    return end;
}

std::size_t portMatchEnd(const std::string& text, std::size_t at)
{
    if (at + 3 >= text.size() || text.compare(at, 3, "-p ") != 0 || !isPortDigit(text[at + 3])) {
        return at;
    }
    std::size_t end = at + 4;
    while (end < text.size() && isPortDigit(text[end])) {
        ++end;
    }
    return end;
}

template <typename MatchEnd>
std::string replaceEach(const std::string& text, const std::string& replacement, MatchEnd matchEnd)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = matchEnd(text, at);
        if (end == at) {
            out += text[at];
            ++at;
            continue;
        }
        out += replacement;
        at = end;
    }
    return out;
}

} // namespace

std::string replaceHosts(const std::string& text, const std::string& hostText)
{
    return replaceEach(text, "-h " + hostText, hostMatchEnd);
}

std::string replacePorts(const std::string& text, const std::string& portText)
{
    return replaceEach(text, "-p " + portText, portMatchEnd);
}

} // namespace IceProxyText
} // namespace Utilities
