#include "Cxx.h"

#include <regex>

namespace Cxx {

namespace {

bool isTrailingSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

std::string::size_type firstNonBlank(const std::string& text)
{
    std::string::size_type i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return i;
}

std::string::size_type endWithoutTrailingSpace(const std::string& text)
{
    std::string::size_type end = text.size();
    while (end > 0 && isTrailingSpace(text[end - 1])) {
        --end;
    }
    return end;
}

} // namespace

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        if (!text.empty()) {
            pieces.push_back(text);
        }
        return pieces;
    }
    std::string::size_type pos = 0;
    for (auto found = text.find(separator, pos); found != std::string::npos; found = text.find(separator, pos)) {
        pieces.push_back(text.substr(pos, found - pos));
        pos = found + separator.size();
    }
    if (pos < text.size()) {
        pieces.push_back(text.substr(pos));
    }
    return pieces;
}

std::string trim(const std::string& text)
{
    const auto begin = firstNonBlank(text);
    const auto end = endWithoutTrailingSpace(text);
    return begin >= end ? std::string() : text.substr(begin, end - begin);
}

bool startsWith(const std::string& text, const std::string& start)
{
    const auto begin = firstNonBlank(text);
    return text.size() - begin >= start.size() && text.compare(begin, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end)
{
    const auto stop = endWithoutTrailingSpace(text);
    return stop >= end.size() && text.compare(stop - end.size(), end.size(), end) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string replace(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    return std::regex_replace(text, std::regex(pattern), replacement);
}

std::vector<std::string> search(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> groups;
    std::regex expression;
    try {
        expression.assign(pattern);
    } catch (const std::regex_error&) {
        return groups;
    }
    auto begin = text.cbegin();
    std::smatch match;
    while (std::regex_search(begin, text.cend(), match, expression, std::regex_constants::match_not_null)) {
        for (std::size_t i = 1; i < match.size(); ++i) {
            groups.push_back(match[i].matched ? match[i].str() : std::string());
        }
        begin = match[0].second;
    }
    return groups;
}

std::string mergeStrings(const std::string& separator, const std::vector<std::string>& list)
{
    std::string merged;
    for (const auto& item : list) {
        if (item.empty()) {
            continue;
        }
        if (!merged.empty()) {
            merged += separator;
        }
        merged += item;
    }
    return merged;
}

std::string mergeStrings(const std::string& separator, std::initializer_list<std::string> list)
{
    return mergeStrings(separator, std::vector<std::string>(list));
}

namespace {

bool encodeUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            return false;
        }
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        return false;
    }
    return true;
}

// Decodes one UTF-8 sequence at text[i]; false on any malformed, overlong or out-of-range form.
bool decodeUtf8(const std::string& text, std::size_t& i, char32_t& cp)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    if (i + extra >= text.size()) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    i += extra + 1;
    return true;
}

} // namespace

std::string wStringToString(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (!encodeUtf8(static_cast<char32_t>(c), out)) {
            std::string fallback;
            fallback.reserve(text.size());
            for (wchar_t w : text) {
                fallback += static_cast<char>(static_cast<unsigned int>(w) & 0xFF);
            }
            return fallback;
        }
    }
    return out;
}

std::wstring stringToWstring(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        if (!decodeUtf8(text, i, cp)) {
            std::wstring fallback;
            fallback.reserve(text.size());
            for (char c : text) {
                fallback += static_cast<wchar_t>(static_cast<signed char>(c));
            }
            return fallback;
        }
        out += static_cast<wchar_t>(cp);
    }
    return out;
}

} // namespace Cxx
