#pragma once

#include "Blockmap.h"

#include <vector>

// A memory blockmap for a frame whose pixels are stored turned by an orientation. Its cells are
// marked in the stored frame's coordinates (the grid of a Rotated90 or Rotated270 frame of
// width x height pixels covers height x width pixels); its changed areas are reported turned
// into the frame's upright coordinates, width x height. The stored cells are never turned, so
// every report of an unchanged grid is the same.
//
// A quarter turn clockwise (Rotated90) of a grid of C columns and R rows gives R columns and C
// rows, the upright cell (r, c) being the stored cell (R - 1 - c, r); Rotated270 takes the stored
// cell (c, C - 1 - r); Rotated180 the stored cell (R - 1 - r, C - 1 - c). Square or not.
//
// Locking as Blockmap.
class RotatableMemoryBlockmap : public Blockmap {
public:
    // width x height is the upright image; throws "Invalid block size" as Blockmap::init.
    RotatableMemoryBlockmap(int width, int height, int blockSize, FrameOrientation orientation);

    void map(MapMode mode) override;
    void unmap(MapMode mode) override;
    void clear() override;
    unsigned char* bits() override;
    bool isMapped() const override { return m_mapped; }

    // Reports the upright runs; the list form and the extents reach this one.
    void getChangedAreas(AreaCallback callback) override;
    using Blockmap::getChangedAreas;

    // Refreshes the upright copy of the cells from the stored ones.
    void rotateData();

    FrameOrientation orientation() const { return m_orientation; }
    // Geometry of the upright grid.
    int uprightColumns() const;
    int uprightRows() const;

private:
    FrameOrientation m_orientation;
    bool m_mapped = false;
    std::vector<unsigned char> m_cells;
    // Made once at creation, so a report never allocates.
    std::vector<unsigned char> m_upright;
    int m_uprightImageWidth;
    int m_uprightImageHeight;
};
