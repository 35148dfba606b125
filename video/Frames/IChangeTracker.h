#pragma once

#include "utilities/Geometry/Geometry.h"

#include <memory>
#include <vector>

class Blockmap;
namespace Utilities {
class Statistics;
}

// The block side of a change tracker in pixels: 16 on the display side, 128 in the decoders.
enum ChangeResolution : int {
    Resolution16 = 16,
    Resolution128 = 128,
};

// Remembers which areas of one frame have been written since it was last cleared.
//
// No lock of its own: the users of one tracker serialise their calls on it (the frame's lock).
class IChangeTracker {
public:
    using Rectangle = Utilities::Geometry::RectangleT<int>;

    virtual ~IChangeTracker() = default;
    virtual bool hasChanges() = 0;
    virtual void addDirty(int x, int y, int w, int h) = 0;
    virtual void markAllDirty() = 0;
    // Top-left corners of a copy's source and destination and their common size.
    virtual void addCopy(int x1, int y1, int x2, int y2, int w, int h) = 0;
    // Valid until the next call that refreshes or replaces the list.
    virtual const std::vector<Rectangle>& getDirtyAreas() = 0;
    virtual Rectangle getChangedExtents() = 0;
    virtual void clear() = 0;
    virtual void copyChanges(std::shared_ptr<IChangeTracker> other) = 0;
    virtual void mergeChanges(std::shared_ptr<IChangeTracker> other) = 0;
    virtual void optimize() = 0;
    virtual ChangeResolution resolution() const = 0;
    virtual void trackStats(std::shared_ptr<Utilities::Statistics>) {}
    virtual void update(const std::shared_ptr<Blockmap>&) {}
};

using IChangeTrackerPtr = std::shared_ptr<IChangeTracker>;
