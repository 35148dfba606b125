/*
 * Collects the runs of one row from left to right, together with their total width, and decides
 * from that total whether one rectangle can stand for them all.
 */
#include "EncodeRow.h"

#include <algorithm>

EncodeRow::EncodeRow(int top, int bottom, int columns) : m_spanning(1), m_top(top), m_bottom(bottom)
{
    // Runs that do not touch need a gap between them, so 120 columns hold at most 60.
    m_runs.reserve(static_cast<size_t>(std::max(columns, 0) / 2 + 1));
}

void EncodeRow::addBlock(int x0, int x1)
{
    if (!m_runs.empty() && m_runs.back().right == x0)
        m_runs.back().right = x1;
    else
        m_runs.push_back(Rectangle{x0, m_top, x1, m_bottom});
    m_changed += x1 - x0;
}

const std::vector<EncodeRow::Rectangle>& EncodeRow::getRowChanges()
{
    if (m_runs.size() < 2)
        return m_runs;
    const Rectangle& first = m_runs.front();
    const Rectangle& last = m_runs.back();
    const int left = std::min(first.left, last.left);
    const int right = std::max(first.right, last.right);
    // Runs [0, 32) and [64, 160) change 128 of 160 pixels, above the limit of about 112, so they
    // become [0, 160).
    if (m_changed < static_cast<int>(static_cast<float>(right - left) * 0.7f))
        return m_runs;
    m_spanning.front() = Rectangle{left, std::min(first.top, last.top), right, std::max(first.bottom, last.bottom)};
    return m_spanning;
}

void EncodeRow::clear()
{
    m_changed = 0;
    m_runs.clear();
}
