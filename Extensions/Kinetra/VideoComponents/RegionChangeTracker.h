#pragma once

#include "utilities/EnumParser.h"
#include "utilities/Region/RegionData.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"
#include "video/Frames/IChangeTracker.h"

#include <memory>
#include <vector>

// A change tracker of the sending side that keeps the changed parts of a frame as a banded
// region rather than a block grid. optimize() bundles nearly full bands into single boxes and
// joins boxes that continue one another downwards; until the next clear() the dirty areas and
// extents are answered from that optimised list.
//
// One owner at a time: the tracker has no lock of its own. Every region call holds the
// process-wide region lock, which update() keeps across the whole mapping and collection.
class RegionChangeTracker : public IChangeTracker {
public:
    CXX_MEMBER_ENUM(Stats, MapBlockmap, CalculateBlocks)

    RegionChangeTracker(unsigned width, unsigned height, ChangeResolution resolution);
    ~RegionChangeTracker() override;
    RegionChangeTracker(const RegionChangeTracker&) = delete;
    RegionChangeTracker& operator=(const RegionChangeTracker&) = delete;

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
    ChangeResolution resolution() const override { return m_resolution; }
    void trackStats(std::shared_ptr<Utilities::Statistics> root) override;
    // Replaces the changes with the blockmap's changed areas. Throws Utilities::Exception "Invalid
    // blockmap supplied" for an empty pointer, leaving the changes as they were.
    void update(const std::shared_ptr<Blockmap>& blockmap) override;

    Utilities::_Region* getRegionPtr() { return &m_changes; }
    void bundleRegions();
    void optimizeRegions();

    static constexpr int kBundleArea = 262144;
    static constexpr int kBundleFillPercent = 70;
    static constexpr int kBundleRowAlign = 16;

private:
    Utilities::_Region* answeringRegion() { return m_useOptimised ? &m_optimised : &m_changes; }

    unsigned m_width;
    unsigned m_height;
    ChangeResolution m_resolution;
    Utilities::_Region m_changes;
    Utilities::_Region m_optimised;
    std::vector<Rectangle> m_dirtyAreas;
    bool m_useOptimised = false;
    Utilities::ExecutionDataTrackerHelper m_timings;
};
