#include "SecretMask.h"

#include <algorithm>
#include <cctype>

namespace Utilities {
namespace Log {

bool isSecretKey(const std::string& key)
{
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("password") != std::string::npos;
}

std::string maskIfSecret(const std::string& key, const std::string& value)
{
    return isSecretKey(key) ? std::string("********") : value;
}

std::string maskIdentifier(const std::string& value)
{
    constexpr std::size_t kShown = 4;
    if (value.empty()) {
        return value;
    }
    if (value.size() <= kShown) {
        return std::string(kShown, '*');
    }
    return std::string(value.size() - kShown, '*') + value.substr(value.size() - kShown);
}

} // namespace Log
} // namespace Utilities
