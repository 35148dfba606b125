#pragma once

#include "Blockmap.h"
#include "IChangeTracker.h"
#include "MediaTypes.h"

#include "utilities/EnumParser.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <memory>
#include <vector>

class EncodeChunking;

// A change tracker over a blockmap. The dirty areas are computed once per change and cached; the
// cache is dropped by every change made through the tracker (changes written straight into the
// blockmap's cells are not seen while it is valid). optimize() trades the exact list for the
// encode chunking's fewer, larger areas, timing its steps into the statistics tree once
// trackStats has run.
//
// No lock of its own: every blockmap call takes the blockmap's lock, the cache is unguarded, so
// the users of one tracker serialise their calls on it.
class BlockmapChangeTracker : public IChangeTracker {
public:
    CXX_MEMBER_ENUM(Stats, CalculateBlocks, MapBlockmap, UnmapBlockmap)

    // A rotatable blockmap of width x height pixels in the orientation. Throws "Invalid block
    // size" for an odd resolution other than 1.
    BlockmapChangeTracker(int width, int height, FrameOrientation orientation, ChangeResolution resolution);
    explicit BlockmapChangeTracker(std::shared_ptr<Blockmap> blockmap);
    ~BlockmapChangeTracker() override;

    bool hasChanges() override;
    void addDirty(int x, int y, int w, int h) override;
    void markAllDirty() override;
    void addCopy(int x1, int y1, int x2, int y2, int w, int h) override;
    const std::vector<Rectangle>& getDirtyAreas() override;
    Rectangle getChangedExtents() override;
    void clear() override;
    void copyChanges(std::shared_ptr<IChangeTracker> other) override;
    void mergeChanges(std::shared_ptr<IChangeTracker> other) override;
    void optimize() override;
    ChangeResolution resolution() const override;
    void trackStats(std::shared_ptr<Utilities::Statistics> stats) override;
    // Copies the other blockmap's cells; throws the blockmap's check texts for another grid.
    void update(const std::shared_ptr<Blockmap>& other) override;
    virtual std::shared_ptr<Blockmap> getBlockMap() const;

private:
    std::shared_ptr<Blockmap> m_blockmap;
    int m_imageWidth;
    int m_imageHeight;
    int m_resolution;
    std::vector<Rectangle> m_dirtyAreas;
    Utilities::ExecutionDataTrackerHelper m_timings;
    bool m_cacheValid = false;
    std::shared_ptr<EncodeChunking> m_chunking;
};
