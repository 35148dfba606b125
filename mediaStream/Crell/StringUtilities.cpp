/*
 * Formats, lower-cases, replaces and converts text without keeping state between calls; stringf
 * also logs a line through Thread when its output is cut.
 */
#include "mediaStream/Crell/StringUtilities.h"

#include "mediaStream/Crell/Thread.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBufferSize = 5000;

} // namespace

std::string stringf(const char* format, ...)
{
    if (format == nullptr || *format == '\0')
        return std::string();
    char buffer[kBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0)
        return std::string();
    // vsnprintf returns the length it wanted, not what it stored: 4999 characters fit beside the
    // terminator, 5000 lose their last one.
    if (length > kBufferSize - 1) {
        Crell::Thread::logf("stringf: Format error; possibly too many characters.\n");
        return std::string(buffer, kBufferSize - 1);
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string lowercase(const std::string& text)
{
    std::string result = text;
    lowercaseInPlace(result);
    return result;
}

void lowercaseInPlace(std::string& text)
{
    // tolower is undefined for negative values other than EOF, hence the unsigned step for bytes
    // above 0x7F.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

char* strreplace(const char* pattern, const char* replacement, const char* text)
{
    const std::string source = text ? text : "";
    std::string result;
    // An empty pattern matches without advancing, so the loop below would never end on it.
    if (pattern == nullptr || *pattern == '\0') {
        result = source;
    } else {
        const std::string needle = pattern;
        const std::string with = replacement ? replacement : "";
        std::size_t from = 0;
        for (std::size_t at = source.find(needle); at != std::string::npos; at = source.find(needle, from)) {
            result.append(source, from, at - from).append(with);
            // The search resumes behind the match in the source, so inserted text is not searched
            // again: "aa" to "b" turns "aaa" into "ba".
            from = at + needle.size();
        }
        result.append(source, from, std::string::npos);
    }
    char* copy = new char[result.size() + 1];
    std::memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

std::wstring convertToWideString(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    // Byte 0xE9 widens as -23, whose low byte is 0xE9 again, so convertToString restores what was
    // widened here.
    for (char c : text)
        result.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    return result;
}

std::string convertToString(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t c : text)
        result.push_back(static_cast<char>(c & 0xFF));
    return result;
}
