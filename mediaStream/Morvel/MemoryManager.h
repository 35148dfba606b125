#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Morvel {
// Values of MemoryManager::setMode (and Morvel::setMemoryMode).
enum MemoryMode {
    MEMORY_OS_ON = 0,
    MEMORY_OS_OFF = 1,
    MEMORY_POWER_OF_TWO_ON = 2,
    MEMORY_POWER_OF_TWO_OFF = 3,
    MEMORY_REPORTING_ON = 4,
    MEMORY_REPORTING_OFF = 5
};
} // namespace Morvel

// The process-wide store of media storage (objects, internal states, buffers). Freed blocks go to
// free lists by size and are handed out again; they return to the system only when the manager
// is destroyed at exit. Every block carries a guard before and after the caller's bytes, checked
// when it is freed, in every mode. Any thread may allocate and free; each thread keeps a few
// freed blocks of its own, handed between it and the shared lists in batches.
class MemoryManager {
public:
    // A second manager in the process is refused with a text.
    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Applies a Morvel::MemoryMode; false, with no effect, once the first block was allocated.
    static bool setMode(int mode);

    // At least n bytes; null only when the system allocator fails.
    void* alloc(std::size_t n);
    // Returns storage from alloc; a block whose guards were overwritten is refused with a text
    // (and kept out of the free lists).
    void free(void* p);

    // Returns the calling thread's cached free blocks to the shared lists; workers do so before
    // they finish, any other thread when it ends.
    void drainThreadCache();

    // The size of the block's storage as alloc rounded it (for tests and reports).
    static std::uint32_t blockSize(const void* p);

    static bool tooLateToSetMode;
    static bool useOSmm;
    // False means sizes are rounded up to powers of two.
    static bool usePowerOfTwo;
    static bool useReporting;

private:
    // Everything but a block taken from or given to the thread's cache, which alloc and free do
    // themselves (no lock, no call).
    void* allocSlow(std::size_t n);
    void freeSlow(void* p);

    struct State;
    std::unique_ptr<State> m_state;
};

extern MemoryManager theMemoryManager;
