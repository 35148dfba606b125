#pragma once

#include "MediaTypes.h"

#include "utilities/Geometry/Geometry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Records which parts of an image have changed: one byte per square block, row-major, 0 for
// unchanged and anything else for changed. Writers mark pixel rectangles; readers get the changed
// cells as runs, as a list of rectangles or as one bounding rectangle.
//
// Any thread. Every operation that touches the cells takes the blockmap's recursive lock; the
// getters, isMapped and checkBlockmap do not. Code that shares a blockmap between threads maps it
// under that lock. Failures throw Utilities::Exception and leave the blockmap as it was.
class Blockmap {
public:
    using Rectangle = Utilities::Geometry::RectangleT<int>;
    using AreaCallback = std::function<void(int x, int y, int w, int h)>;

    Blockmap() = default;
    Blockmap(const Blockmap&) = delete;
    Blockmap& operator=(const Blockmap&) = delete;
    virtual ~Blockmap() = default;

    virtual void map(MapMode mode) = 0;
    virtual void unmap(MapMode mode) = 0;
    virtual void clear() = 0;
    // The cells while mapped; throws otherwise. The pointer stays valid for the blockmap's life.
    virtual unsigned char* bits() = 0;
    virtual bool isMapped() const = 0;

    virtual int getWidth() const { return m_width; }
    virtual int getHeight() const { return m_height; }
    virtual int getRowStride() const { return m_rowStride; }
    virtual int getShift() const { return m_shift; }
    virtual int getBlockSize() const { return m_blockSize; }
    virtual int getImageWidth() const { return m_imageWidth; }
    virtual int getImageHeight() const { return m_imageHeight; }

    // Marks every block the pixel rectangle touches; parts outside the image are clipped.
    virtual void addChangedArea(int x, int y, int w, int h);
    // Runs of changed cells, row by row and left to right within a row, as pixel rectangles cut
    // to the image at the last column and row; the list form joins a run to the last rectangle
    // when it lies directly below it with the same horizontal extent.
    virtual std::vector<Rectangle> getChangedAreas();
    virtual void getChangedAreas(AreaCallback callback);
    // The bounding rectangle of getChangedAreas(); (0, 0, 0, 0) when nothing changed.
    virtual Rectangle getChangedExtents();
    virtual void update() {}
    // checkBlockmap, then copyFrom.
    virtual void copy(std::shared_ptr<Blockmap> other);
    virtual void init(int imageWidth, int imageHeight, int blockSize);
    // Throws (texts alone) for an empty pointer or a grid of other columns, rows or shift.
    virtual void checkBlockmap(const std::shared_ptr<Blockmap>& other);
    virtual void copyFrom(const std::shared_ptr<Blockmap>& other);

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

protected:
    // Reports the runs of a grid of cells laid out with the given geometry, as getChangedAreas
    // does for this blockmap's own cells.
    static void scanRuns(const unsigned char* cells, int columns, int rows, int stride, int blockSize, int imageWidth,
                         int imageHeight, const AreaCallback& callback);

    std::recursive_mutex m_mutex;
    int m_rowStride = 0;
    int m_blockSize = 0;
    int m_shift = 0;
    int m_width = 0;
    int m_height = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};

// b lies directly below a with the same horizontal extent.
bool canMerge(const Blockmap::Rectangle& a, const Blockmap::Rectangle& b);
