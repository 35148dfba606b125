// Process-wide caches of region data blocks and region records. Small blocks come in two fixed
// capacities and large ones in multiples of 1024 boxes, so that the many short-lived regions of
// the display path recycle memory instead of calling the allocator. Each cache gives memory back
// slowly, one spare per countdown period, while it holds more than it needs.
#include "RegionData.h"

#include <cstdlib>
#include <new>

namespace Utilities {

namespace {

// The same static block objects hand out the shared empty and broken markers; their size of 0
// keeps them out of every cache.
_RegionData g_emptyData = {0, 0};
_RegionData g_brokenData = {0, 0};

constexpr int kLargeStep = 1024;
constexpr int kRecordKeep = 12;
constexpr int kRecordArmDepth = 11;
constexpr int kRecordCountDown = 25;
constexpr int kRecordRestart = 6;

_RegionData*& nextLink(_RegionData* data)
{
    return *reinterpret_cast<_RegionData**>(regionBoxes(data));
}

std::size_t blockBytes(int capacity)
{
    return sizeof(_RegionData) + static_cast<std::size_t>(capacity) * sizeof(_Box);
}

int classOfCapacity(int capacity)
{
    using PrivateRegionAccess::Regions;
    if (capacity <= Regions[0].maxRects) {
        return 0;
    }
    if (capacity > Regions[1].maxRects) {
        return 2;
    }
    return 1;
}

void trimClass(int index)
{
    PrivateRegionAccess::RegionClass& c = PrivateRegionAccess::Regions[index];
    if (c.trimCountDown < 0) {
        return;
    }
    const int before = c.trimCountDown--;
    if (before != 0) {
        return;
    }
    if (c.freeList != nullptr) {
        _RegionData* victim = c.freeList;
        c.freeList = nextLink(victim);
        --c.cachedCount;
        std::free(victim);
    }
    const bool excess = index == 2 ? c.freeList != nullptr : c.cachedCount > c.keepLimit;
    c.trimCountDown = excess ? c.trimPeriod / 2 : -1;
}

// Frees every cached block when the process ends. Cached region records stay reachable from
// regionHeap and are left to the system.
struct CacheReaper {
    ~CacheReaper()
    {
        std::lock_guard<std::recursive_mutex> lock(RegionAccess::m_regionMutex);
        for (PrivateRegionAccess::RegionClass& c : PrivateRegionAccess::Regions) {
            while (c.freeList != nullptr) {
                _RegionData* victim = c.freeList;
                c.freeList = nextLink(victim);
                std::free(victim);
            }
            c.cachedCount = 0;
            c.trimCountDown = -1;
        }
    }
};

} // namespace

std::recursive_mutex RegionAccess::m_regionMutex;

const _Box emptyBox = {0, 0, 0, 0};
_RegionData* const emptyData = &g_emptyData;
_RegionData* const brokenData = &g_brokenData;
_Region brokenRegion = {{0, 0, 0, 0}, &g_brokenData};

namespace PrivateRegionAccess {

RegionClass Regions[3] = {
    {8, 12, 100, 0, -1, nullptr},
    {32, 12, 100, 0, -1, nullptr},
    {-1, 12, 212, 0, -1, nullptr},
};
_Region* regionHeap = nullptr;
int regionDepth = 0;
int regionCountDown = -1;

namespace {
// Declared after the tables it empties, so that it is destroyed before them.
CacheReaper g_reaper;
} // namespace

_RegionData* allocData(int n)
{
    int index;
    int capacity;
    if (n <= 8) {
        index = 0;
        capacity = 8;
    } else if (n <= 32) {
        index = 1;
        capacity = 32;
    } else {
        index = 2;
        if (n > (1 << 30)) {
            return nullptr;
        }
        capacity = (n + kLargeStep - 1) / kLargeStep * kLargeStep;
        Regions[2].maxRects = capacity;
    }

    RegionClass& c = Regions[index];
    _RegionData* data = nullptr;
    if (c.freeList != nullptr) {
        data = c.freeList;
        c.freeList = nextLink(data);
        --c.cachedCount;
        if (index == 2 && data->size < capacity) {
            void* grown = std::realloc(data, blockBytes(capacity));
            if (grown == nullptr) {
                std::free(data);
                data = nullptr;
            } else {
                data = static_cast<_RegionData*>(grown);
                data->size = capacity;
            }
        }
    } else {
        data = static_cast<_RegionData*>(std::malloc(blockBytes(capacity)));
        if (data != nullptr) {
            data->size = capacity;
        }
    }
    if (data != nullptr) {
        data->numRects = 0;
    }

    for (int i = 0; i < 3; ++i) {
        trimClass(i);
    }
    return data;
}

void freeData(_RegionData* data)
{
    if (data == nullptr || data->size <= 0) {
        return;
    }
    const int index = classOfCapacity(data->size);
    RegionClass& c = Regions[index];
    nextLink(data) = c.freeList;
    c.freeList = data;
    ++c.cachedCount;
    if (c.trimCountDown < 0 && (index == 2 || c.cachedCount > c.keepLimit)) {
        c.trimCountDown = c.trimPeriod;
    }
}

_Region* allocRegionRecord()
{
    _Region* r;
    if (regionHeap != nullptr) {
        r = regionHeap;
        regionHeap = reinterpret_cast<_Region*>(r->data);
        --regionDepth;
    } else {
        r = new (std::nothrow) _Region;
        if (r == nullptr) {
            return &brokenRegion;
        }
    }
    if (regionCountDown >= 0) {
        const int before = regionCountDown--;
        if (before == 0 && regionHeap != nullptr) {
            _Region* victim = regionHeap;
            regionHeap = reinterpret_cast<_Region*>(victim->data);
            const int depthBefore = regionDepth--;
            delete victim;
            if (depthBefore >= kRecordKeep) {
                regionCountDown = kRecordRestart;
            }
        }
    }
    return r;
}

void freeRegionRecord(_Region* r)
{
    if (r == nullptr || r == &brokenRegion) {
        return;
    }
    freeData(r->data);
    r->data = reinterpret_cast<_RegionData*>(regionHeap);
    regionHeap = r;
    const int depthBefore = regionDepth++;
    if (depthBefore >= kRecordArmDepth && regionCountDown < 0) {
        regionCountDown = kRecordCountDown;
    }
}

} // namespace PrivateRegionAccess
} // namespace Utilities
