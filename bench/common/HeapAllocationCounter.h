#pragma once

#include <cstdint>

// Counts every heap allocation of the benchmark program: malloc, calloc, realloc, the aligned
// forms and so every operator new, made by any thread and any library the program loads (the
// transport's C code included). Linking benchHeapAllocations puts the counting allocator in front
// of the C library's.
//
// Sanitizer builds own malloc themselves: there nothing is counted and available() is false.
namespace Bench {

class HeapAllocationCounter {
public:
    static bool available();
    // Allocations since the program started.
    static std::uint64_t total();

    // Starts a measurement: allocations() gives those made since.
    HeapAllocationCounter() : m_start(total()) {}
    std::uint64_t allocations() const { return total() - m_start; }
    void restart() { m_start = total(); }

private:
    std::uint64_t m_start;
};

} // namespace Bench
