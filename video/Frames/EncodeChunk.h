#pragma once

#include "EncodeRow.h"

#include <cstddef>
#include <vector>

// A band of block rows whose rectangles are joined downwards and, when dense, summarised by their
// bounding box. Row indices are absolute block rows of the blockmap.
class EncodeChunk {
public:
    using Rectangle = EncodeRow::Rectangle;

    EncodeChunk(int firstRow, int rowCount, int blockSize, int columns, int imageHeight);

    // Throws std::out_of_range for a row outside the chunk.
    void addBlock(int x0, int row, int x1);
    EncodeRow& getRow(int row);
    // The joined areas, or their bounding box when there are at least two and they cover at
    // least 70 % of it. Valid until the next clear or optimizeChunk.
    const std::vector<Rectangle>& optimizeChunk();
    void clear();
    std::size_t maxSize() const;

    int firstRow() const { return m_firstRow; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }

private:
    std::vector<EncodeRow> m_rows;
    std::vector<Rectangle> m_summary;
    std::vector<Rectangle> m_areas;
    int m_firstRow;
    int m_columns;
};
