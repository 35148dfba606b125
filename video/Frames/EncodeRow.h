#pragma once

#include "utilities/Geometry/Geometry.h"

#include <vector>

// The changed runs of one block row, in pixels. All room is made at construction, so filling a
// row never allocates.
class EncodeRow {
public:
    using Rectangle = Utilities::Geometry::RectangleT<int>;

    EncodeRow(int top, int bottom, int columns);

    // Adds the run [x0, x1), joining it to the last run when that ends at x0.
    void addBlock(int x0, int x1);
    // The runs, or one spanning rectangle when they cover at least 70 % of their extent. The
    // reference stays valid until the next clear or addBlock.
    const std::vector<Rectangle>& getRowChanges();
    void clear();

    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    int changed() const { return m_changed; }
    const std::vector<Rectangle>& runs() const { return m_runs; }

private:
    std::vector<Rectangle> m_spanning;
    std::vector<Rectangle> m_runs;
    int m_top;
    int m_bottom;
    int m_changed = 0;
};
