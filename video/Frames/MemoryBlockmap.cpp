/*
 * Keeps the cells in one zeroed vector and hands out their address while mapped. map and unmap
 * must alternate, and both ignore the mode.
 */
#include "MemoryBlockmap.h"

#include "utilities/Exception.h"

#include <algorithm>

MemoryBlockmap::MemoryBlockmap(int width, int height, int blockSize)
{
    // Has to come first, because the row stride and the cell count are computed from the members
    // m_width and m_height.
    init(width, height, blockSize);
    m_rowStride = m_width;
    // Readers would otherwise see whatever the allocator left there as changes.
    m_cells.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
}

void MemoryBlockmap::map(MapMode)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_mapped)
        throw Utilities::Exception("MemoryBlockmap::map - Blockmap is already mapped");
    m_mapped = true;
}

void MemoryBlockmap::unmap(MapMode)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_mapped)
        throw Utilities::Exception("MemoryBlockmap::unmap - Blockmap is already unmapped");
    m_mapped = false;
}

void MemoryBlockmap::clear()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

unsigned char* MemoryBlockmap::bits()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_mapped)
        throw Utilities::Exception("MemoryBlockmap::bits - Block map must be mapped before access bits");
    // The caller uses the pointer after the lock is gone; it stays valid because no method here
    // resizes the vector.
    return m_cells.data();
}
