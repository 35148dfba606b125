#include "RotatableMemoryBlockmap.h"

#include "BlockmapAccessor.h"

#include "utilities/Exception.h"

#include <algorithm>

namespace {

bool isQuarterTurn(FrameOrientation orientation)
{
    return orientation == FrameOrientation::Rotated90 || orientation == FrameOrientation::Rotated270;
}

} // namespace

RotatableMemoryBlockmap::RotatableMemoryBlockmap(int width, int height, int blockSize, FrameOrientation orientation)
    : m_orientation(orientation), m_uprightImageWidth(width), m_uprightImageHeight(height)
{
    if (isQuarterTurn(orientation))
        init(height, width, blockSize);
    else
        init(width, height, blockSize);
    m_rowStride = m_width;
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_cells.assign(cells, 0);
    m_upright.assign(cells, 0);
}

int RotatableMemoryBlockmap::uprightColumns() const
{
    return isQuarterTurn(m_orientation) ? m_height : m_width;
}

int RotatableMemoryBlockmap::uprightRows() const
{
    return isQuarterTurn(m_orientation) ? m_width : m_height;
}

void RotatableMemoryBlockmap::map(MapMode)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_mapped)
        throw Utilities::Exception("RotatableMemoryBlockmap::map - Blockmap is already mapped");
    m_mapped = true;
}

void RotatableMemoryBlockmap::unmap(MapMode)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_mapped)
        throw Utilities::Exception("RotatableMemoryBlockmap::unmap - Blockmap is already unmapped");
    m_mapped = false;
}

void RotatableMemoryBlockmap::clear()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

unsigned char* RotatableMemoryBlockmap::bits()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_mapped)
        throw Utilities::Exception("RotatableMemoryBlockmap::bits - Block map must be mapped before access bits");
    return m_cells.data();
}

void RotatableMemoryBlockmap::rotateData()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const int columns = m_width;
    const int rows = m_height;
    const int outColumns = uprightColumns();
    const int outRows = uprightRows();
    const unsigned char* in = m_cells.data();
    unsigned char* out = m_upright.data();
    for (int r = 0; r < outRows; ++r) {
        unsigned char* line = out + static_cast<long>(r) * outColumns;
        for (int c = 0; c < outColumns; ++c) {
            int sr = r, sc = c;
            switch (m_orientation) {
            case FrameOrientation::Rotated90:
                sr = rows - 1 - c;
                sc = r;
                break;
            case FrameOrientation::Rotated270:
                sr = c;
                sc = columns - 1 - r;
                break;
            case FrameOrientation::Rotated180:
                sr = rows - 1 - r;
                sc = columns - 1 - c;
                break;
            default:
                break;
            }
            line[c] = in[static_cast<long>(sr) * m_rowStride + sc];
        }
    }
}

void RotatableMemoryBlockmap::getChangedAreas(AreaCallback callback)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    BlockmapAccessor access(*this, MapMode::Read);
    if (m_orientation == FrameOrientation::Default) {
        scanRuns(m_cells.data(), m_width, m_height, m_rowStride, m_blockSize, m_imageWidth, m_imageHeight, callback);
        return;
    }
    rotateData();
    scanRuns(m_upright.data(), uprightColumns(), uprightRows(), uprightColumns(), m_blockSize, m_uprightImageWidth,
             m_uprightImageHeight, callback);
}
