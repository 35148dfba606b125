#pragma once

#include "Cxx.h"
#include "EnumParser.h"

#include <string>
#include <type_traits>
#include <vector>

// Value <-> text conversions for the types that settings, statistics and protocol code carry.
namespace Cxx {
namespace Internal {

template <typename T, typename Enable = void> struct fromString;

template <typename T, typename Enable = void> struct toString;

template <> struct fromString<int> {
    bool operator()(int& target, const std::string& text) const;
};

template <> struct fromString<unsigned int> {
    bool operator()(unsigned int& target, const std::string& text) const;
};

template <> struct fromString<bool> {
    bool operator()(bool& target, const std::string& text) const;
};

template <> struct fromString<std::vector<std::string>> {
    bool operator()(std::vector<std::string>& target, const std::string& text) const;
};

template <> struct fromString<std::vector<int>> {
    bool operator()(std::vector<int>& target, const std::string& text) const;
};

template <typename E> struct fromString<std::vector<E>, std::enable_if_t<std::is_enum<E>::value>> {
    bool operator()(std::vector<E>& target, const std::string& text) const
    {
        for (const auto& piece : split(text, " ")) {
            target.push_back(getParser<E>().fromString(piece));
        }
        return true;
    }
};

template <> struct toString<int> {
    std::string operator()(int value) const { return std::to_string(value); }
};

template <> struct toString<unsigned int> {
    std::string operator()(unsigned int value) const { return std::to_string(value); }
};

template <> struct toString<long> {
    std::string operator()(long value) const { return std::to_string(value); }
};

template <> struct toString<unsigned long> {
    std::string operator()(unsigned long value) const { return std::to_string(value); }
};

template <> struct toString<long long> {
    std::string operator()(long long value) const { return std::to_string(value); }
};

template <> struct toString<unsigned long long> {
    std::string operator()(unsigned long long value) const { return std::to_string(value); }
};

template <> struct toString<bool> {
    std::string operator()(bool value) const { return value ? "1" : "0"; }
};

template <> struct toString<std::string> {
    std::string operator()(const std::string& value) const { return value; }
};

template <> struct toString<const char*> {
    std::string operator()(const char* value) const { return value ? std::string(value) : std::string(); }
};

template <> struct toString<char*> {
    std::string operator()(const char* value) const { return value ? std::string(value) : std::string(); }
};

template <std::size_t N> struct toString<char[N]> {
    std::string operator()(const char* value) const { return std::string(value); }
};

template <typename E> struct toString<E, std::enable_if_t<std::is_enum<E>::value>> {
    std::string operator()(E value) const { return getParser<E>().toString(value); }
};

} // namespace Internal

std::string toString(const std::vector<std::string>& list);
std::string toString(const std::vector<int>& list);

// Each name followed by one blank, so the result ends with a blank.
template <typename E, typename = std::enable_if_t<std::is_enum<E>::value>>
std::string toString(const std::vector<E>& list)
{
    std::string text;
    for (E value : list) {
        text += getParser<E>().toString(value);
        text += ' ';
    }
    return text;
}

// Joins the text forms of the parts with the separator, skipping parts whose text is empty.
template <typename... Parts> std::string buildPath(const std::string& separator, const Parts&... parts)
{
    return mergeStrings(separator, {Internal::toString<std::decay_t<Parts>>()(parts)...});
}

} // namespace Cxx
