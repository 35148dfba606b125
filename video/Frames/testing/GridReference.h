#pragma once

#include "video/Frames/Blockmap.h"

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

// A plain reference for blockmap tests: which cells a set of pixel rectangles marks, and which
// cells a list of pixel rectangles covers, computed cell by cell.
namespace Utilities {
namespace Geometry {
// Readable rectangles in test failures.
inline void PrintTo(const RectangleT<int>& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace Geometry
} // namespace Utilities

namespace FramesTesting {

struct Grid {
    int imageWidth;
    int imageHeight;
    int blockSize;
    int columns() const { return (imageWidth + blockSize - 1) / blockSize; }
    int rows() const { return (imageHeight + blockSize - 1) / blockSize; }
};

using Cells = std::vector<unsigned char>;

inline void markCells(const Grid& grid, Cells& cells, int x, int y, int w, int h)
{
    // Clipped at the top-left corner; a block is touched when it holds a pixel of the span, or,
    // for an empty span, when the span starts inside it past its first pixel.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::max(x + w, x0), y1 = std::max(y + h, y0);
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.columns(); ++c) {
            const int left = c * grid.blockSize, top = r * grid.blockSize;
            const bool inX = left < x1 && x0 < left + grid.blockSize;
            const bool inY = top < y1 && y0 < top + grid.blockSize;
            if (inX && inY)
                cells[static_cast<size_t>(r * grid.columns() + c)] = 1;
        }
}

// Cells whose pixels the rectangles cover, each cell counted once; any overlap between
// rectangles, or a rectangle outside the image, fails through the returned flag.
inline Cells coveredCells(const Grid& grid, const std::vector<Blockmap::Rectangle>& areas, bool& disjointInside)
{
    Cells cover(static_cast<size_t>(grid.columns() * grid.rows()), 0);
    disjointInside = true;
    for (const auto& a : areas) {
        if (a.left < 0 || a.top < 0 || a.right > grid.imageWidth || a.bottom > grid.imageHeight || a.left >= a.right ||
            a.top >= a.bottom)
            disjointInside = false;
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.columns(); ++c) {
                const int left = c * grid.blockSize, top = r * grid.blockSize;
                if (a.left <= left && left < a.right && a.top <= top && top < a.bottom) {
                    unsigned char& cell = cover[static_cast<size_t>(r * grid.columns() + c)];
                    if (cell != 0)
                        disjointInside = false;
                    cell = 1;
                }
            }
    }
    return cover;
}

struct RandomRect {
    int x, y, w, h;
};

inline std::vector<RandomRect> randomRects(std::mt19937& random, const Grid& grid, int count)
{
    std::uniform_int_distribution<int> x(-grid.blockSize, grid.imageWidth), y(-grid.blockSize, grid.imageHeight);
    std::uniform_int_distribution<int> w(0, grid.imageWidth / 3), h(0, grid.imageHeight / 3);
    std::vector<RandomRect> rects;
    for (int i = 0; i < count; ++i)
        rects.push_back({x(random), y(random), w(random), h(random)});
    return rects;
}

} // namespace FramesTesting
