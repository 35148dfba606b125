#pragma once

#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "utilities/Geometry/Geometry.h"

#include <vector>

namespace Pipeline {

// What the cursor updater feeds: position and shape of the cursor, the cursor codec in force, and
// the observer's wish for a full update. Called on the cursor updater's thread, outside its lock;
// requestCursorUpdate may come from any thread.
class ICursorUpdaterObserver {
public:
    virtual ~ICursorUpdaterObserver() = default;
    // Relative to the top-left corner of the virtual desktop.
    virtual void onCursorMoved(const Utilities::Geometry::PointT<int>& position) = 0;
    virtual void onCursorChanged(const CursorShapeData& shape) = 0;
    // One codec id, or none when no cursor codec is in force.
    virtual void onCodecsChanged(const std::vector<unsigned long>& codecs) = 0;
    // Whether a full update (position and shape) is wanted in the coming cycle; may clear the wish.
    virtual bool requiresCursorUpdate() = 0;
    virtual void requestCursorUpdate() = 0;
};

} // namespace Pipeline
