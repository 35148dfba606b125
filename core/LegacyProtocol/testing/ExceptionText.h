#pragma once

#include "utilities/Exception.h"

#include <functional>
#include <string>

namespace LegacyProtocol {
namespace Testing {

// The message of the Utilities::Exception that action throws, or "no exception" when it returns;
// any other exception passes through to the test.
inline std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Utilities::Exception& error) {
        return error.what();
    }
    return "no exception";
}

} // namespace Testing
} // namespace LegacyProtocol
