#include "HighResolutionTime.h"

namespace Utilities {
namespace Math {

void getHighResolutionTime(timespec* out)
{
    clock_gettime(CLOCK_REALTIME, out);
}

} // namespace Math
} // namespace Utilities
