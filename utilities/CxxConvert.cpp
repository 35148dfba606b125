#include "CxxConvert.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>

namespace Cxx {
namespace Internal {

namespace {

bool hasHexPrefix(const std::string& text)
{
    auto i = text.find_first_not_of(' ');
    return i != std::string::npos && text.size() - i >= 2 && text[i] == '0' &&
           (text[i + 1] == 'x' || text[i + 1] == 'X');
}

template <typename T> bool readNumber(T& target, const std::string& text)
{
    if (text.empty()) {
        target = 0;
        return true;
    }
    std::istringstream stream(text);
    if (hasHexPrefix(text)) {
        std::uint32_t bits = 0;
        stream >> std::hex >> bits;
        target = static_cast<T>(bits);
        return !stream.fail();
    }
    T value = 0;
    stream >> value;
    target = value;
    return !stream.fail();
}

} // namespace

bool fromString<int>::operator()(int& target, const std::string& text) const
{
    return readNumber(target, text);
}

bool fromString<unsigned int>::operator()(unsigned int& target, const std::string& text) const
{
    return readNumber(target, text);
}

bool fromString<bool>::operator()(bool& target, const std::string& text) const
{
    if (text == "1") {
        target = true;
        return true;
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    target = lower == "true";
    return true;
}

bool fromString<std::vector<std::string>>::operator()(std::vector<std::string>& target, const std::string& text) const
{
    for (auto& piece : split(text, " ")) {
        target.push_back(std::move(piece));
    }
    return true;
}

bool fromString<std::vector<int>>::operator()(std::vector<int>& target, const std::string& text) const
{
    for (const auto& piece : split(text, " ")) {
        int value = 0;
        if (!fromString<int>()(value, piece)) {
            return false;
        }
        target.push_back(value);
    }
    return true;
}

} // namespace Internal

std::string toString(const std::vector<std::string>& list)
{
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) {
            text += ' ';
        }
        text += list[i];
    }
    return text;
}

std::string toString(const std::vector<int>& list)
{
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) {
            text += ' ';
        }
        text += std::to_string(list[i]);
    }
    return text;
}

} // namespace Cxx
