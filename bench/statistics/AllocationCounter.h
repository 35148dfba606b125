#pragma once

#include <atomic>
#include <cstddef>

// Counts every operator new of the benchmark program, so a benchmark can report allocations per
// iteration next to its time.
namespace Bench {
extern std::atomic<std::size_t> g_allocations;
}
