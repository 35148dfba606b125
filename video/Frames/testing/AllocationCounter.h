#pragma once

#include <atomic>
#include <cstddef>

// Counts the heap allocations of the whole program, through a replaced global operator new that
// AllocationCounter.cpp defines; link that file into a test or benchmark to use it.
namespace FramesTesting {

std::size_t allocationCount();

// Allocations made between construction and count().
class AllocationScope {
public:
    AllocationScope() : m_start(allocationCount()) {}
    std::size_t count() const { return allocationCount() - m_start; }

private:
    std::size_t m_start;
};

} // namespace FramesTesting
