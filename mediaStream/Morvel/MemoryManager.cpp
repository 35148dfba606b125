#include "mediaStream/Morvel/MemoryManager.h"

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/Morvel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

bool MemoryManager::tooLateToSetMode = false;
bool MemoryManager::useOSmm = false;
bool MemoryManager::usePowerOfTwo = false;
bool MemoryManager::useReporting = false;

namespace {

constexpr std::uint32_t kStartGuard = 0x4347414D; // "MAGC" little-endian
constexpr std::uint32_t kEndGuard = 0x6367616D;   // "magc" little-endian
constexpr std::size_t kHeader = 8;
constexpr std::size_t kOverhead = 16;

std::uint32_t readWord(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void writeWord(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t roundedSize(std::size_t n)
{
    std::size_t size = n == 0 ? 4 : (n + 3) / 4 * 4;
    if (!MemoryManager::usePowerOfTwo && !MemoryManager::useOSmm) {
        // The next power of two from 4 on, found from the highest bit rather than by doubling
        // (every allocation asks).
        size = size <= 4 ? 4 : std::size_t(1) << (64 - __builtin_clzll(static_cast<unsigned long long>(size - 1)));
    }
    return static_cast<std::uint32_t>(size);
}

unsigned char* nextOf(unsigned char* block)
{
    unsigned char* next;
    std::memcpy(&next, block + kHeader, sizeof next);
    return next;
}

void setNext(unsigned char* block, unsigned char* next)
{
    std::memcpy(block + kHeader, &next, sizeof next);
}

// Each thread keeps a few free blocks of the sizes it uses most, so that a steady flow of medias
// from one worker to another takes the shared lists' lock once per kCacheMove blocks instead of
// once per block. The cache is plain data, usable until the thread ends; its drain returns the
// blocks to the shared lists when the thread ends and retires the cache.
constexpr std::size_t kCacheClasses = 8;
constexpr std::uint32_t kCacheMax = 64;
constexpr std::uint32_t kCacheMove = 32;

struct ThreadCache {
    struct SizeClass {
        std::uint32_t size;
        std::uint32_t count;
        unsigned char* head;
    };
    SizeClass classes[kCacheClasses];
    bool retired;
    // The drain is registered for the thread's end (the slow paths touch it first).
    bool armed;

    // The class for `size`, claiming a free one when `claim`; null when there is none.
    SizeClass* find(std::uint32_t size, bool claim)
    {
        for (SizeClass& c : classes) {
            if (c.size == size)
                return &c;
        }
        if (!claim)
            return nullptr;
        for (SizeClass& c : classes) {
            if (c.size == 0) {
                c.size = size;
                return &c;
            }
        }
        return nullptr;
    }
};

thread_local ThreadCache tCache;

struct CacheDrain {
    ~CacheDrain();
};

thread_local CacheDrain tDrain;

} // namespace

struct MemoryManager::State {
    Crell::Mutex mutex{"MemoryManager"};
    // Size classes in order of first use; each free list is linked through the blocks' storage.
    std::vector<std::pair<std::uint32_t, unsigned char*>> classes;

    // Lock held. The shared free list of a size, made on first use.
    unsigned char*& listOf(std::uint32_t size)
    {
        for (auto& sizeClass : classes) {
            if (sizeClass.first == size)
                return sizeClass.second;
        }
        classes.emplace_back(size, nullptr);
        return classes.back().second;
    }
    // Lock held. Moves up to n blocks of the list to the thread's class.
    static void take(unsigned char*& list, ThreadCache::SizeClass& to, std::uint32_t n)
    {
        while (n-- && list) {
            unsigned char* block = list;
            list = nextOf(block);
            setNext(block, to.head);
            to.head = block;
            ++to.count;
        }
    }
    // Lock held. Moves up to n blocks of the thread's class to the list.
    static void give(ThreadCache::SizeClass& from, unsigned char*& list, std::uint32_t n)
    {
        while (n-- && from.head) {
            unsigned char* block = from.head;
            from.head = nextOf(block);
            --from.count;
            setNext(block, list);
            list = block;
        }
    }
};

MemoryManager theMemoryManager;

namespace {

CacheDrain::~CacheDrain()
{
    tCache.retired = true;
    theMemoryManager.drainThreadCache();
}

} // namespace

void MemoryManager::drainThreadCache()
{
    bool any = false;
    for (const ThreadCache::SizeClass& c : tCache.classes)
        any = any || c.head != nullptr;
    if (!any || !m_state)
        return;
    Crell::Mutex::Guard guard(m_state->mutex);
    for (ThreadCache::SizeClass& c : tCache.classes) {
        if (c.size != 0 && c.head)
            State::give(c, m_state->listOf(c.size), c.count);
        c = ThreadCache::SizeClass{0, 0, nullptr};
    }
}

MemoryManager::MemoryManager()
{
    static bool exists = false;
    if (exists)
        throw std::string("MemoryManager: One already exists.");
    exists = true;
    m_state.reset(new State);
    m_state->classes.reserve(64);
}

MemoryManager::~MemoryManager()
{
    std::uint64_t total = 0;
    const bool verbose = Morvel::isVerbose();
    if (verbose)
        std::printf("MemoryManager statistics:");
    for (auto& sizeClass : m_state->classes) {
        unsigned blocks = 0;
        for (unsigned char* block = sizeClass.second; block;) {
            unsigned char* next;
            std::memcpy(&next, block + kHeader, sizeof next);
            std::free(block);
            block = next;
            ++blocks;
        }
        total += static_cast<std::uint64_t>(sizeClass.first) * blocks;
        if (verbose)
            std::printf("  size %u has %u blocks\n", sizeClass.first, blocks);
    }
    if (verbose)
        std::printf("  Total memory usage was %u bytes, or %.1lf MB.\n", static_cast<unsigned>(total),
                    static_cast<double>(total) / (1024.0 * 1024.0));
}

bool MemoryManager::setMode(int mode)
{
    if (tooLateToSetMode)
        return false;
    switch (mode) {
    case Morvel::MEMORY_OS_ON:
        useOSmm = true;
        break;
    case Morvel::MEMORY_OS_OFF:
        useOSmm = false;
        break;
    case Morvel::MEMORY_POWER_OF_TWO_ON:
        usePowerOfTwo = false;
        break;
    case Morvel::MEMORY_POWER_OF_TWO_OFF:
        usePowerOfTwo = true;
        break;
    case Morvel::MEMORY_REPORTING_ON:
        useReporting = true;
        break;
    case Morvel::MEMORY_REPORTING_OFF:
        useReporting = false;
        break;
    default:
        break;
    }
    return true;
}

void* MemoryManager::alloc(std::size_t n)
{
    // Named once: every naming of a thread-local of this file checks that the file's thread-locals
    // are set up (the drain needs that).
    ThreadCache& cache = tCache;
    if (tooLateToSetMode && !useOSmm && cache.armed && !cache.retired) {
        const std::uint32_t size = roundedSize(n);
        for (ThreadCache::SizeClass& c : cache.classes) {
            if (c.size != size)
                continue;
            if (unsigned char* block = c.head) {
                c.head = nextOf(block);
                --c.count;
                writeWord(block + kHeader + size, kEndGuard);
                return block + kHeader;
            }
            break;
        }
    }
    return allocSlow(n);
}

void* MemoryManager::allocSlow(std::size_t n)
{
    if (!tooLateToSetMode) {
        tooLateToSetMode = true;
        if (Morvel::isVerbose())
            Crell::Thread::plogf("MemoryManager: os=%s, pow2=%s, report=%s\n", useOSmm ? "on" : "off",
                                 usePowerOfTwo ? "off" : "on", useReporting ? "on" : "off");
    }
    const std::uint32_t size = roundedSize(n);
    if (!useOSmm && !tCache.retired) {
        // Touching the drain registers it for this thread's end.
        (void)&tDrain;
        tCache.armed = true;
        ThreadCache::SizeClass* cached = tCache.find(size, true);
        if (cached && !cached->head) {
            Crell::Mutex::Guard guard(m_state->mutex);
            State::take(m_state->listOf(size), *cached, kCacheMove);
        }
        if (cached && cached->head) {
            unsigned char* block = cached->head;
            cached->head = nextOf(block);
            --cached->count;
            writeWord(block + kHeader + size, kEndGuard);
            return block + kHeader;
        }
    }
    if (!useOSmm) {
        Crell::Mutex::Guard guard(m_state->mutex);
        for (auto& sizeClass : m_state->classes) {
            if (sizeClass.first != size)
                continue;
            if (unsigned char* block = sizeClass.second) {
                std::memcpy(&sizeClass.second, block + kHeader, sizeof sizeClass.second);
                writeWord(block + kHeader + size, kEndGuard);
                return block + kHeader;
            }
            break;
        }
    }
    // System allocation keeps the guards too, so that a write past a block is caught in every mode.
    unsigned char* block = static_cast<unsigned char*>(std::malloc(size + kOverhead));
    if (block == nullptr)
        return nullptr;
    if (useReporting)
        Crell::Thread::plogf("%lu bytes in newly allocated block.\n", static_cast<unsigned long>(size + kOverhead));
    writeWord(block, kStartGuard);
    writeWord(block + 4, size);
    writeWord(block + kHeader + size, kEndGuard);
    return block + kHeader;
}

void MemoryManager::free(void* p)
{
    ThreadCache& cache = tCache;
    if (p != nullptr && !useOSmm && cache.armed && !cache.retired) {
        unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
        const std::uint32_t size = readWord(block + 4);
        // Guards that do not hold go the slow way, which refuses the block.
        if (readWord(block) == kStartGuard && readWord(block + kHeader + size) == kEndGuard) {
            for (ThreadCache::SizeClass& c : cache.classes) {
                if (c.size != size)
                    continue;
                if (c.count < kCacheMax) {
                    setNext(block, c.head);
                    c.head = block;
                    ++c.count;
                    return;
                }
                break;
            }
        }
    }
    freeSlow(p);
}

void MemoryManager::freeSlow(void* p)
{
    if (p == nullptr)
        return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    const std::uint32_t size = readWord(block + 4);
    const bool startGood = readWord(block) == kStartGuard;
    // A corrupt start guard leaves the size unknown: the end guard cannot be trusted either.
    const bool endGood = startGood && readWord(block + kHeader + size) == kEndGuard;
    if (!startGood || !endGood)
        throw stringf("MemoryManager::free(0x%lx): startFlag was %s and endFlag was %s.",
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)), startGood ? "good" : "corrupt",
                      endGood ? "good" : "corrupt");
    if (useOSmm) {
        std::free(block);
        return;
    }
    if (!tCache.retired) {
        (void)&tDrain;
        tCache.armed = true;
        if (ThreadCache::SizeClass* cached = tCache.find(size, true)) {
            setNext(block, cached->head);
            cached->head = block;
            if (++cached->count > kCacheMax) {
                Crell::Mutex::Guard guard(m_state->mutex);
                State::give(*cached, m_state->listOf(size), kCacheMove);
            }
            return;
        }
    }
    Crell::Mutex::Guard guard(m_state->mutex);
    for (auto& sizeClass : m_state->classes) {
        if (sizeClass.first == size) {
            std::memcpy(block + kHeader, &sizeClass.second, sizeof sizeClass.second);
            sizeClass.second = block;
            return;
        }
    }
    unsigned char* empty = nullptr;
    std::memcpy(block + kHeader, &empty, sizeof empty);
    m_state->classes.emplace_back(size, block);
}

std::uint32_t MemoryManager::blockSize(const void* p)
{
    return readWord(static_cast<const unsigned char*>(p) - kHeader + 4);
}
