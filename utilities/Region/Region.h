#pragma once

// Banded regions: sets of pixels held as non-overlapping half-open 16-bit boxes sorted in y-x
// bands, with union, intersection, difference, inversion, translation and point and box tests.
//
// Thread safety: every function below takes the process-wide region lock
// (RegionAccess::m_regionMutex) for the whole call, because the storage caches and the scratch
// region behind them are shared by the whole process. The lock is recursive, so a caller that
// also holds it around a sequence of calls (to read a region's boxes consistently) may do so.
//
// Ownership: regions are passed by pointer and stay owned by the caller. A destination may be
// the same region as a source. A false result always means the destination became broken
// (storage was not available) or a broken operand was met; nothing throws.

#include "RegionData.h"

#include <utility>
#include <vector>

namespace Utilities {

// The first member is the caller's own tag; only the region is read here.
using _CopyRegion = std::pair<void*, _Region*>;

// How uniteCoords reads its four numbers.
enum containerType { BoxCoordinates = 0, PositionAndSize = 1 };

// How much printRegion writes.
enum displayRegion { RegionSummary = 0, RegionAndRects = 1 };

namespace PrivateRegionAccess {

void init(_Region* r, _Box* box, int n);
_Region* create(_Box* box, int n);
void uninit(_Region* r);
void destroy(_Region* r);
bool copy(_Region* dst, _Region* src);
void setExtents(_Region* r);
bool rectAlloc(_Region* r, int n);

bool intersect(_Region* dst, _Region* a, _Region* b);
bool unite(_Region* dst, _Region* a, _Region* b);
bool uniteCoords(_Region* dst, _Region* a, short p, short q, short r, short s, containerType type);
bool subtract(_Region* dst, _Region* m, _Region* s);
bool inverse(_Region* dst, _Region* r, _Box* box);
bool append(_Region* dst, _Region* r);
bool validate(_Region* r, bool* overlap);
_Region* rectsToRegion(int count, _Rectangle* rects, int ordering);
void translate(_Region* r, int dx, int dy);

// 0: box outside r; 1: wholly inside; 2: partly inside.
int rectIn(_Region* r, _Box* box);
bool pointIn(_Region* r, int x, int y, _Box* out);
bool equal(_Region* a, _Region* b);
bool valid(_Region* r);
bool notEmpty(_Region* r);
bool broken(_Region* r);
void empty(_Region* r);
void reset(_Region* r, _Box* box);
_Box* extentsBox(_Region* r);
// Saturates at INT_MAX: a full 16-bit plane holds more pixels than an int counts.
int area(_Region* r);
int findMaxBand(_Region* r);
bool dataCopy(_Region* dst, _Region* src);
bool optimize(_Region* dst, _Region* src);
bool isCopyRegionListEmpty(std::vector<_CopyRegion>*& list);
int printRegion(_Region* r, displayRegion mode);

// Read access to a region's rectangles (the extents themselves for a single rectangle). The
// pointer is valid until the region is next changed; hold the region lock while reading it
// when other threads may change the region.
int numRects(const _Region* r);
const _Box* rects(const _Region* r);

} // namespace PrivateRegionAccess
} // namespace Utilities
