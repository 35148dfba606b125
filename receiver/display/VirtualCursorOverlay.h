#pragma once

#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/Overlays/Overlay.h"

namespace Receiver {

// The sender's cursor drawn by the receiver: a copy of the cursor picture at its own size, at a
// point (top-left corner in primary-surface pixels) that moves with the view's scaling. Fed by
// the local cursor on the UI thread.
class VirtualCursorOverlay : public Utilities::Rendering::Overlay {
public:
    // Nothing unless active and the frame is not empty.
    virtual void updateCursor(const Utilities::Geometry::Point& point, const IVideoFramePtr& frame);
};

} // namespace Receiver
