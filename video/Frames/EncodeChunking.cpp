/*
 * Scans a blockmap for non-zero cells and turns them into pixel rectangles in two stages. chunkify
 * feeds horizontal runs into the rows of the chunks laid out by the constructor, and areas later
 * lets the chunks join them and gathers the results in one list. The rows keep their runs until
 * clear, so a fresh pass runs clear, chunkify, then areas or getAreas.
 */
#include "EncodeChunking.h"

#include "BlockmapAccessor.h"

#include <algorithm>
#include <cstring>

EncodeChunking::EncodeChunking(const std::shared_ptr<Blockmap>& blockmap) : m_blockmap(blockmap)
{
    const int bs = m_blockmap->getBlockSize();
    const int columns = m_blockmap->getWidth();
    const int rows = m_blockmap->getHeight();
    if (columns > 0 && bs > 0) {
        // With 16-pixel blocks and 120 columns this is (1024 + 1) / 120 = 8 rows per chunk, so 68
        // rows give 9 chunks, the last with 4 rows. A very wide map would give 0, hence the
        // minimum of 1 below.
        const unsigned perChunk =
            (0x40000u / (static_cast<unsigned>(bs) * static_cast<unsigned>(bs)) + 1) / static_cast<unsigned>(columns);
        m_rowsPerChunk = std::max(1, static_cast<int>(perChunk));
    }
    m_chunks.reserve(static_cast<size_t>((std::max(rows, 0) + m_rowsPerChunk - 1) / m_rowsPerChunk));
    for (int first = 0; first < rows; first += m_rowsPerChunk)
        m_chunks.emplace_back(first, std::min(rows - first, m_rowsPerChunk), bs, columns, m_blockmap->getImageHeight());
    // Only the last chunk can have fewer rows, so the first one's bound serves for all.
    if (!m_chunks.empty())
        m_areas.reserve(m_chunks.size() * m_chunks.front().maxSize());
}

void EncodeChunking::chunkify()
{
    m_areas.clear();
    BlockmapAccessor access(*m_blockmap, MapMode::Read);
    const unsigned char* cells = m_blockmap->bits();
    const int stride = m_blockmap->getRowStride();
    const int columns = m_blockmap->getWidth();
    const int rows = m_blockmap->getHeight();
    const int bs = m_blockmap->getBlockSize();
    const int imageWidth = m_blockmap->getImageWidth();
    // An even row is read two cells at a time; runs then start and end on even columns.
    const bool pairs = columns % 2 == 0;
    const int unit = pairs ? 2 * bs : bs;
    const int units = pairs ? columns / 2 : columns;

    for (int i = 0; i < rows; ++i) {
        EncodeChunk& chunk = m_chunks[static_cast<size_t>(i / m_rowsPerChunk)];
        EncodeRow& row = chunk.getRow(i);
        const unsigned char* line = cells + static_cast<long>(i) * stride;
        auto changedAt = [&](int u) {
            if (!pairs)
                return line[u] != 0;
            // One comparison tests two cells; memcpy reads them without needing an aligned
            // address.
            std::uint16_t pair;
            std::memcpy(&pair, line + 2 * u, sizeof pair);
            return pair != 0;
        };
        int u = 0;
        while (u < units) {
            if (!changedAt(u)) {
                ++u;
                continue;
            }
            const int m = u;
            while (u < units && changedAt(u))
                ++u;
            // A run reaching the last unit ends at the image width, because the last block may
            // stick out beyond the image: 1910, not 1920.
            row.addBlock(m * unit, u < units ? u * unit : imageWidth);
        }
    }
}

const std::vector<EncodeChunking::Rectangle>& EncodeChunking::areas()
{
    // An empty list also means not yet gathered, which is why chunkify and clear both empty it.
    if (m_areas.empty()) {
        for (EncodeChunk& chunk : m_chunks) {
            const std::vector<Rectangle>& list = chunk.optimizeChunk();
            m_areas.insert(m_areas.end(), list.begin(), list.end());
        }
    }
    return m_areas;
}

std::vector<EncodeChunking::Rectangle> EncodeChunking::getAreas()
{
    return areas();
}

void EncodeChunking::clear()
{
    for (EncodeChunk& chunk : m_chunks)
        chunk.clear();
    m_areas.clear();
}
