#include "SliceCalculator.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>

void SliceCalculator::addSlice(SourceInfo info)
{
    insertDisplayInfo(std::move(info));
}

void SliceCalculator::insertDisplayInfo(SourceInfo info)
{
    m_minLeft = std::min(m_minLeft, info.rect.left);
    m_minTop = std::min(m_minTop, info.rect.top);
    m_maxRight = std::max(m_maxRight, info.rect.right);
    m_maxBottom = std::max(m_maxBottom, info.rect.bottom);
    const auto key = static_cast<std::uint16_t>(info.id);
    m_slices[key] = std::move(info);
}

SliceCalculator::SliceData SliceCalculator::calculate()
{
    if (m_slices.empty())
        throw Utilities::Exception("SliceCalculator::calculate - No Slices supplied");
    adjustScreensToPostiveSpace();
    adjustScreensToLegacyReassembler();
    return m_slices;
}

void SliceCalculator::adjustScreensToPostiveSpace()
{
    for (auto& entry : m_slices) {
        auto& rect = entry.second.rect;
        rect.left -= m_minLeft;
        rect.right -= m_minLeft;
        rect.top -= m_minTop;
        rect.bottom -= m_minTop;
    }
}

std::vector<SourceInfo> SliceCalculator::toVector() const
{
    std::vector<SourceInfo> slices;
    for (const auto& entry : m_slices)
        slices.push_back(entry.second);
    std::sort(slices.begin(), slices.end(), [](const SourceInfo& a, const SourceInfo& b) { return a.id < b.id; });
    return slices;
}

void SliceCalculator::adjustScreensToLegacyReassembler()
{
    const int width = m_maxRight - m_minLeft;
    const int height = m_maxBottom - m_minTop;

    // A slice counts once for each axis on which it opens a new column or row in id order.
    int columnSum = 0;
    int rowSum = 0;
    int greatestLeft = -1;
    int greatestTop = -1;
    for (const SourceInfo& slice : toVector()) {
        if (slice.rect.left > greatestLeft)
            columnSum += slice.rect.width();
        if (slice.rect.top > greatestTop)
            rowSum += slice.rect.height();
        greatestLeft = std::max(greatestLeft, slice.rect.left);
        greatestTop = std::max(greatestTop, slice.rect.top);
    }
    if (columnSum == width && rowSum == height)
        return;

    // Among equal edges the first slice in key order is stretched.
    SourceInfo* rightmost = nullptr;
    SourceInfo* bottommost = nullptr;
    int left = -1;
    int top = -1;
    for (auto& entry : m_slices) {
        if (entry.second.rect.left > left) {
            left = entry.second.rect.left;
            rightmost = &entry.second;
        }
        if (entry.second.rect.top > top) {
            top = entry.second.rect.top;
            bottommost = &entry.second;
        }
    }
    // Overlapping displays sum to more than the bounds: shrinking the last one would cut off the
    // part of its picture beyond the overlap (or turn its rectangle inside out), so it keeps its size.
    const auto stretch = [](int& edge, int by, const char* axis) {
        if (by < 0) {
            LOG_WARN("SliceCalculator - displays overlap along the " << axis << "; the slice is not shrunk by " << -by);
            return;
        }
        edge += by;
    };
    if (columnSum != width && rightmost != nullptr)
        stretch(rightmost->rect.right, width - columnSum, "width");
    if (rowSum != height && bottommost != nullptr)
        stretch(bottommost->rect.bottom, height - rowSum, "height");
}
