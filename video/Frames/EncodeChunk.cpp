#include "EncodeChunk.h"

#include <algorithm>
#include <stdexcept>

EncodeChunk::EncodeChunk(int firstRow, int rowCount, int blockSize, int columns, int imageHeight)
    : m_summary(1), m_firstRow(firstRow), m_columns(columns)
{
    m_rows.reserve(static_cast<size_t>(std::max(rowCount, 0)));
    for (int i = 0; i < rowCount; ++i) {
        const int top = blockSize * (firstRow + i);
        m_rows.emplace_back(top, std::min(imageHeight, top + blockSize), columns);
    }
    m_areas.reserve(maxSize());
}

size_t EncodeChunk::maxSize() const
{
    return static_cast<size_t>(std::max(m_columns, 0) / 2 + 1) * m_rows.size();
}

EncodeRow& EncodeChunk::getRow(int row)
{
    const int index = row - m_firstRow;
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        throw std::out_of_range("EncodeChunk::getRow - row outside the chunk");
    return m_rows[static_cast<size_t>(index)];
}

void EncodeChunk::addBlock(int x0, int row, int x1)
{
    getRow(row).addBlock(x0, x1);
}

const std::vector<EncodeChunk::Rectangle>& EncodeChunk::optimizeChunk()
{
    m_areas.clear();
    long long covered = 0;
    Rectangle box{};
    bool boxEmpty = true;
    for (EncodeRow& row : m_rows) {
        for (const Rectangle& q : row.getRowChanges()) {
            Rectangle* last = m_areas.empty() ? nullptr : &m_areas.back();
            if (last != nullptr && last->left == q.left && last->right == q.right && last->bottom == q.top)
                last->bottom = q.bottom;
            else
                m_areas.push_back(q);
            covered += static_cast<long long>(q.bottom - q.top) * (q.right - q.left);
            if (boxEmpty) {
                box = q;
                boxEmpty = false;
            } else {
                box.left = std::min(box.left, q.left);
                box.top = std::min(box.top, q.top);
                box.right = std::max(box.right, q.right);
                box.bottom = std::max(box.bottom, q.bottom);
            }
        }
    }
    const long long boxArea = static_cast<long long>(box.right - box.left) * (box.bottom - box.top);
    if (m_areas.size() >= 2 && static_cast<float>(covered) >= static_cast<float>(boxArea) * 0.7f) {
        m_summary.front() = box;
        return m_summary;
    }
    return m_areas;
}

void EncodeChunk::clear()
{
    for (EncodeRow& row : m_rows)
        row.clear();
}
