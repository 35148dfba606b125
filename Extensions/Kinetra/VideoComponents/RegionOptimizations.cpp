#include "RegionOptimizations.h"

#include "utilities/Region/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace RegionOptimizations {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// One band's bounding box of the rectangles wholly inside it, and the area they cover.
struct Band {
    std::int64_t filled = 0;
    Utilities::_Box box{32767, 32767, -32768, -32768};

    void add(const Utilities::_Box& rect)
    {
        filled += std::int64_t(rect.x2 - rect.x1) * (rect.y2 - rect.y1);
        box.x1 = std::min(box.x1, rect.x1);
        box.y1 = std::min(box.y1, rect.y1);
        box.x2 = std::max(box.x2, rect.x2);
        box.y2 = std::max(box.y2, rect.y2);
    }
    bool fullEnough(int fillPercent) const
    {
        if (filled <= 0)
            return false;
        const std::int64_t boxArea = std::int64_t(box.x2 - box.x1) * (box.y2 - box.y1);
        const auto wanted = static_cast<std::int64_t>(float(boxArea) * float(fillPercent)) / 100;
        return filled >= wanted;
    }
};

Band measureBand(const Utilities::_Box* rects, int count, const Utilities::_Box& extents, int top, int bottom)
{
    Band band;
    for (int i = 0; i < count; ++i) {
        const Utilities::_Box& rect = rects[i];
        // Rectangles are sorted by band, so none further down can lie in this one.
        if (rect.y1 >= bottom)
            break;
        if (rect.y1 >= top && rect.y2 <= bottom && rect.x1 >= extents.x1 && rect.x2 <= extents.x2)
            band.add(rect);
    }
    return band;
}

void appendChunks(const Rectangle& rect, int maxArea, std::vector<Rectangle>& out)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    int chunkRows = maxArea / width;
    if (chunkRows >= 8)
        chunkRows &= ~7;
    // Too narrow a budget for one row still gets its rows: dropping them would lose changed pixels.
    chunkRows = std::max(chunkRows, 1);
    for (int top = 0; top < height; top += chunkRows)
        out.push_back(
            Rectangle{rect.left, rect.top + top, rect.right, rect.top + top + std::min(chunkRows, height - top)});
}

} // namespace

void bundleRegions(Utilities::_Region* destination, Utilities::_Region* source, int maxArea, int fillPercent,
                   int rowAlign)
{
    using namespace Utilities::PrivateRegionAccess;
    Lock lock(Utilities::RegionAccess::m_regionMutex);
    if (destination != source)
        copy(destination, source);
    const int count = numRects(source);
    if (count < 2)
        return;
    const Utilities::_Box extents = *extentsBox(source);
    const int width = extents.x2 - extents.x1;
    const int height = extents.y2 - extents.y1;
    if (width <= 0 || height <= 0 || rowAlign <= 0)
        return;
    int rows = maxArea / width;
    if (rows < rowAlign)
        return;
    rows &= -rowAlign;
    const int bands = (height + rows - 1) / rows;
    rows = std::min(rows, height);

    // The boxes are gathered before any is united: the destination may be the source.
    const Utilities::_Box* rects = Utilities::PrivateRegionAccess::rects(source);
    std::vector<Utilities::_Box> merged;
    for (int band = 0; band < bands; ++band) {
        const int top = extents.y1 + band * rows;
        const Band measured = measureBand(rects, count, extents, top, top + rows);
        if (measured.fullEnough(fillPercent))
            merged.push_back(measured.box);
    }
    for (const Utilities::_Box& box : merged)
        uniteCoords(destination, destination, box.x1, box.y1, box.x2, box.y2, Utilities::BoxCoordinates);
}

std::vector<Rectangle> toBoxVec(Utilities::_Region* region)
{
    Lock lock(Utilities::RegionAccess::m_regionMutex);
    std::vector<Rectangle> out;
    if (region == nullptr || !Utilities::PrivateRegionAccess::notEmpty(region))
        return out;
    const int count = Utilities::PrivateRegionAccess::numRects(region);
    const Utilities::_Box* rects = Utilities::PrivateRegionAccess::rects(region);
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back(Rectangle{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
    return out;
}

std::vector<Rectangle> encodeChunker(Utilities::_Region* region, int maxArea)
{
    return encodeChunker(toBoxVec(region), maxArea);
}

std::vector<Rectangle> encodeChunker(const std::vector<Rectangle>& rectangles, int maxArea)
{
    std::vector<Rectangle> out;
    for (const Rectangle& rect : rectangles)
        appendChunks(rect, maxArea, out);
    return out;
}

unsigned calculateOptimalBlockSize(unsigned long width, unsigned long height)
{
    unsigned long k = (width * height) / 2073600ul;
    if (k < 2)
        k = 1;
    const auto exponent = static_cast<unsigned>(std::log(double(k)) / 1.3862943611198906);
    const auto size = static_cast<unsigned long>(std::pow(2.0, double(exponent))) * 16ul;
    return static_cast<unsigned>(std::min(size, 256ul));
}

} // namespace RegionOptimizations
