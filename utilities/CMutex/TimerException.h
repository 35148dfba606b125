#pragma once

#include "utilities/Exception.h"

namespace Utilities {

// Raised only when a timed wait runs out.
class TimerException : public Exception {
public:
    using Exception::Exception;
};

} // namespace Utilities
