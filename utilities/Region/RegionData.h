#pragma once

// The storage types of the banded regions and their process-wide caches. Everything here is
// unsynchronised; callers hold RegionAccess::m_regionMutex (the region functions do so).

#include <mutex>

namespace Utilities {

// Half-open: covers x1 <= x < x2 and y1 <= y < y2.
struct _Box {
    short x1;
    short y1;
    short x2;
    short y2;
};

// A block of boxes: the header, then `size` boxes. While a block is cached, its first box
// holds the link to the next cached block.
struct _RegionData {
    int size;
    int numRects;
};

// data == nullptr: a single rectangle (extents); emptyData: empty; brokenData: broken;
// otherwise a block of boxes.
struct _Region {
    _Box extents;
    _RegionData* data;
};

// The input of rectsToRegion.
struct _Rectangle {
    short x;
    short y;
    unsigned short width;
    unsigned short height;
};

extern const _Box emptyBox;
extern _RegionData* const emptyData;
extern _RegionData* const brokenData;
extern _Region brokenRegion;

inline _Box* regionBoxes(_RegionData* data)
{
    return reinterpret_cast<_Box*>(data + 1);
}

class RegionAccess {
public:
    // The region lock. Recursive so that a caller may hold it around a sequence of calls while
    // each call takes it again.
    static std::recursive_mutex m_regionMutex;
};

namespace PrivateRegionAccess {

// One size class of cached data blocks.
struct RegionClass {
    int maxRects;
    int keepLimit;
    int trimPeriod;
    int cachedCount;
    int trimCountDown;
    _RegionData* freeList;
};

extern RegionClass Regions[3];
extern _Region* regionHeap;
extern int regionDepth;
extern int regionCountDown;

// A block with room for at least n boxes and numRects 0, or null when memory is short.
_RegionData* allocData(int n);
// Gives a block back to its class; blocks of size 0 (the shared static ones) are ignored.
void freeData(_RegionData* data);
// A region record from the record cache, or &brokenRegion when none can be had.
_Region* allocRegionRecord();
// Releases the record's block and caches the record.
void freeRegionRecord(_Region* r);

} // namespace PrivateRegionAccess
} // namespace Utilities
