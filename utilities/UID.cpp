#include "UID.h"

#include <atomic>

namespace Utilities {

namespace {
// Constant-initialised, so ids handed out during other units' static initialisation are sound.
std::atomic<unsigned int> g_nextUid{1};
} // namespace

unsigned int createUID()
{
    return g_nextUid.fetch_add(1);
}

} // namespace Utilities
