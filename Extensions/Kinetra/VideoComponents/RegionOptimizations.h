#pragma once

#include "utilities/Geometry/Geometry.h"
#include "utilities/Region/RegionData.h"

#include <vector>

// Region helpers of the sending side's change tracking: fewer, larger rectangles for the encoder
// (bundling), a region's rectangles as a list, encode chunks of bounded area and a block side for
// a frame size.
//
// Any thread: every region access holds the process-wide region lock. Regions stay owned by the
// caller; nothing throws.
namespace RegionOptimizations {

using Rectangle = Utilities::Geometry::RectangleT<int>;

// Writes the source into the destination (which may be the source itself), then replaces the
// rectangles of each horizontal band of about maxArea pixels (rows a multiple of rowAlign, a power
// of two) by the band's bounding box when they fill at least fillPercent of it. A source of fewer
// than two rectangles, or one too wide for a band of rowAlign rows, is copied unchanged.
void bundleRegions(Utilities::_Region* destination, Utilities::_Region* source, int maxArea, int fillPercent,
                   int rowAlign);

// The region's rectangles in the region's order; empty for an empty region.
std::vector<Rectangle> toBoxVec(Utilities::_Region* region);

// Cuts each rectangle, in order, into chunks of its full width and at most maxArea pixels, top to
// bottom, the rows a multiple of 8 where 8 rows fit. A rectangle wider than maxArea is cut into
// single rows, so every pixel is still covered; one without width or height gives no chunk.
std::vector<Rectangle> encodeChunker(Utilities::_Region* region, int maxArea);
std::vector<Rectangle> encodeChunker(const std::vector<Rectangle>& rectangles, int maxArea);

// 16 for frames below four times 1920 x 1080 pixels, doubling with every fourfold size, at most 256.
unsigned calculateOptimalBlockSize(unsigned long width, unsigned long height);

} // namespace RegionOptimizations
