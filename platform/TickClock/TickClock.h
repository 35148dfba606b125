#pragma once

#include <cstdint>

namespace Platform {

// A monotonic counter that is cheap to read, for timing steps of a few hundred nanoseconds whose
// durations go into statistics: any thread reads it, and a value read on one thread may be compared
// with one read on another. It is not a time of day.
std::uint64_t tickNow();

// The counter's ticks per microsecond, measured on the first call (which takes about two
// milliseconds) and the same for the rest of the process. Thread-safe.
double ticksPerMicroSecond();

} // namespace Platform
