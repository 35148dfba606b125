#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

// Order-dependent combination of values into one 64-bit seed, and its decimal text. The texts are
// compared within one process only (they are neither sent nor stored).
namespace Cxx {

// seed ^= value + golden ratio + (seed << 6) + (seed >> 2), modulo 2^64.
inline void hashCombine(std::uint64_t& seed, std::uint64_t value)
{
    seed ^= value + 0x9E3779B9ull + (seed << 6) + (seed >> 2);
}

namespace Internal {

// A text enters through the standard string hash, a bool or byte as its value, a signed integer
// sign-extended to 64 bits.
inline std::uint64_t hashValue(const std::string& text)
{
    return std::hash<std::string>()(text);
}
inline std::uint64_t hashValue(const char* text)
{
    return hashValue(std::string(text));
}
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value>> inline std::uint64_t hashValue(T value)
{
    if constexpr (std::is_same<T, bool>::value) {
        return value ? 1u : 0u;
    } else if constexpr (std::is_signed<T>::value) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    } else {
        return static_cast<std::uint64_t>(value);
    }
}

} // namespace Internal

// The decimal text of the seed 0 combined with each argument in order.
template <typename First, typename... Rest> std::string hash_combine_str(const First& first, const Rest&... rest)
{
    std::uint64_t seed = 0;
    hashCombine(seed, Internal::hashValue(first));
    (hashCombine(seed, Internal::hashValue(rest)), ...);
    return std::to_string(seed);
}

} // namespace Cxx
