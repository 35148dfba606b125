#pragma once

#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/Overlays/Overlay.h"

namespace Receiver {

// Shows, while active, the piece of the remote picture under the cursor (the local cursor's back
// buffer) as its one surface. UI thread.
class CursorViewOverlay : public Utilities::Rendering::Overlay {
public:
    // The position is not used by the surface.
    virtual void setImage(IVideoFramePtr frame, const Utilities::Geometry::PointT<int>& position);
};

} // namespace Receiver
