#include "HeapAllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <pthread.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BENCH_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_SANITIZED_HEAP 1
#endif

namespace {
// Each thread counts in a slot of its own line with a plain store, so counting makes the
// allocator it wraps neither contend between threads nor pay a locked add (either would flatter
// what is measured against malloc). A thread gives its slot up when it ends; when every slot is
// taken, threads share the last one with atomic adds.
constexpr unsigned kSlots = 64;
struct alignas(64) Slot {
    std::atomic<std::uint64_t> count{0};
    std::atomic<bool> owned{false};
};
Slot g_slots[kSlots + 1];
pthread_key_t g_slotKey;
pthread_once_t g_slotKeyOnce = PTHREAD_ONCE_INIT;
thread_local Slot* t_slot = nullptr;
thread_local bool t_shared = false;

Slot& sharedSlot()
{
    return g_slots[kSlots];
}

// Runs as the thread ends; what it allocates after that goes to the shared slot.
void releaseSlot(void* slot)
{
    t_slot = &sharedSlot();
    t_shared = true;
    static_cast<Slot*>(slot)->owned.store(false, std::memory_order_release);
}

void makeSlotKey()
{
    // No allocation: the first keys live in the thread descriptor.
    pthread_key_create(&g_slotKey, releaseSlot);
}

void claimSlot()
{
    pthread_once(&g_slotKeyOnce, makeSlotKey);
    for (unsigned i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!g_slots[i].owned.load(std::memory_order_relaxed) &&
            g_slots[i].owned.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
            t_slot = &g_slots[i];
            pthread_setspecific(g_slotKey, t_slot);
            return;
        }
    }
    t_slot = &sharedSlot();
    t_shared = true;
}

[[maybe_unused]] void countOne()
{
    if (t_slot == nullptr) {
        claimSlot();
    }
    std::atomic<std::uint64_t>& c = t_slot->count;
    if (t_shared) {
        c.fetch_add(1, std::memory_order_relaxed);
    } else {
        c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}
} // namespace

namespace Bench {

#ifdef BENCH_SANITIZED_HEAP
bool HeapAllocationCounter::available()
{
    return false;
}
#else
bool HeapAllocationCounter::available()
{
    return true;
}
#endif

std::uint64_t HeapAllocationCounter::total()
{
    std::uint64_t sum = 0;
    for (const Slot& s : g_slots) {
        sum += s.count.load(std::memory_order_relaxed);
    }
    return sum;
}

} // namespace Bench

#ifndef BENCH_SANITIZED_HEAP
// The C library's own entry points, which these definitions wrap.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size)
{
    countOne();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    countOne();
    return __libc_realloc(block, size);
}

void free(void* block)
{
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    countOne();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}
}
#endif
