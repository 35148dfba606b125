#pragma once

#include <ctime>

namespace Utilities {
namespace Math {

// The current calendar (wall-clock) time in seconds and nanoseconds. Reports no error.
void getHighResolutionTime(timespec* out);

} // namespace Math
} // namespace Utilities
