#pragma once

#include "utilities/Exception.h"

#include <functional>
#include <string>

namespace FramesTesting {

// The text of the Utilities::Exception a call throws, or "(no exception)", so that tables of
// refused inputs can compare messages directly.
inline std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace FramesTesting
