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

// The wall clock (the time of day) in microseconds since 1970, as gettimeofday gives it, for
// stamping many events a second: where the counter is used, each thread reads the time of day
// once a millisecond and counts on from there with the counter, which keeps the value within a
// microsecond of the time of day (the system slews its clock by at most half a microsecond a
// millisecond). Elsewhere it is gettimeofday itself.
std::int64_t wallMicroSecs();

} // namespace Platform
