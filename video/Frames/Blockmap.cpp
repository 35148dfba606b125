#include "Blockmap.h"

#include "BlockmapAccessor.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <cstring>

namespace {

int significantBits(int value)
{
    int bits = 0;
    for (; value > 0; value >>= 1)
        ++bits;
    return bits;
}

// First cell and count of cells a pixel span touches along one axis, clipped to the grid.
void cellSpan(int start, int length, int blockSize, int cells, int& first, int& count)
{
    if (start < 0) {
        length += start;
        start = 0;
    }
    length = std::max(length, 0);
    first = start / blockSize;
    if (first >= cells) {
        count = 0;
        return;
    }
    const long long end = (static_cast<long long>(start) + length + blockSize - 1) / blockSize;
    count = static_cast<int>(std::min<long long>(end - first, cells - first));
}

} // namespace

bool canMerge(const Blockmap::Rectangle& a, const Blockmap::Rectangle& b)
{
    return a.left == b.left && a.right - a.left == b.right - b.left && a.bottom == b.top;
}

void Blockmap::init(int imageWidth, int imageHeight, int blockSize)
{
    if (blockSize < 1 || (blockSize != 1 && blockSize % 2 != 0))
        throw Utilities::Exception("Blockmap::init - Invalid block size");
    m_blockSize = blockSize;
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    m_shift = significantBits(blockSize - 1);
    const unsigned bs = static_cast<unsigned>(blockSize);
    m_width = static_cast<int>((static_cast<unsigned>(imageWidth) + bs - 1) / bs);
    m_height = static_cast<int>((static_cast<unsigned>(imageHeight) + bs - 1) / bs);
}

void Blockmap::addChangedArea(int x, int y, int w, int h)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    int c0 = 0, columns = 0, r0 = 0, rows = 0;
    cellSpan(x, w, m_blockSize, m_width, c0, columns);
    cellSpan(y, h, m_blockSize, m_height, r0, rows);
    if (columns <= 0 || rows <= 0)
        return;
    BlockmapAccessor access(*this, MapMode::Write);
    unsigned char* cells = bits();
    for (int r = r0; r < r0 + rows; ++r)
        std::memset(cells + static_cast<long>(r) * m_rowStride + c0, 1, static_cast<size_t>(columns));
}

void Blockmap::scanRuns(const unsigned char* cells, int columns, int rows, int stride, int blockSize, int imageWidth,
                        int imageHeight, const AreaCallback& callback)
{
    for (int r = 0; r < rows; ++r) {
        const unsigned char* row = cells + static_cast<long>(r) * stride;
        const int top = r * blockSize;
        const int height = std::min(imageHeight, (r + 1) * blockSize) - top;
        int c = 0;
        while (c < columns) {
            if (row[c] == 0) {
                ++c;
                continue;
            }
            const int a = c;
            while (c < columns && row[c] != 0)
                ++c;
            const int width = c < columns ? (c - a) * blockSize : imageWidth - a * blockSize;
            callback(a * blockSize, top, width, height);
        }
    }
}

void Blockmap::getChangedAreas(AreaCallback callback)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    BlockmapAccessor access(*this, MapMode::Read);
    scanRuns(bits(), m_width, m_height, m_rowStride, m_blockSize, m_imageWidth, m_imageHeight, callback);
}

std::vector<Blockmap::Rectangle> Blockmap::getChangedAreas()
{
    std::vector<Rectangle> areas;
    getChangedAreas([&areas](int x, int y, int w, int h) {
        const Rectangle next = Rectangle::fromXYWH(x, y, w, h);
        if (!areas.empty() && canMerge(areas.back(), next))
            areas.back().bottom = next.bottom;
        else
            areas.push_back(next);
    });
    return areas;
}

Blockmap::Rectangle Blockmap::getChangedExtents()
{
    const std::vector<Rectangle> areas = getChangedAreas();
    if (areas.empty())
        return Rectangle{};
    Rectangle box = areas.front();
    for (const Rectangle& area : areas) {
        box.left = std::min(box.left, area.left);
        box.top = std::min(box.top, area.top);
        box.right = std::max(box.right, area.right);
        box.bottom = std::max(box.bottom, area.bottom);
    }
    return box;
}

void Blockmap::copy(std::shared_ptr<Blockmap> other)
{
    checkBlockmap(other);
    copyFrom(other);
}

void Blockmap::checkBlockmap(const std::shared_ptr<Blockmap>& other)
{
    if (!other)
        throw Utilities::Exception("Invalid blockmap supplied");
    if (other->getWidth() != getWidth())
        throw Utilities::Exception("Invalid width dimension of supplied blockmap");
    if (other->getHeight() != getHeight())
        throw Utilities::Exception("Invalid height dimension of supplied blockmap");
    if (other->getShift() != getShift())
        throw Utilities::Exception("Invalid shift of supplied blockmap");
}

void Blockmap::copyFrom(const std::shared_ptr<Blockmap>& other)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    BlockmapAccessor target(*this, MapMode::Write);
    BlockmapAccessor source(*other, MapMode::Read);
    unsigned char* to = bits();
    const unsigned char* from = other->bits();
    const int ourStride = getRowStride();
    const int theirStride = other->getRowStride();
    const int rows = getHeight();
    if (ourStride == theirStride) {
        std::memcpy(to, from, static_cast<size_t>(rows) * static_cast<size_t>(ourStride));
        return;
    }
    const size_t length = static_cast<size_t>(std::min(ourStride, theirStride));
    for (int r = 0; r < rows; ++r)
        std::memcpy(to + static_cast<long>(r) * ourStride, from + static_cast<long>(r) * theirStride, length);
}
