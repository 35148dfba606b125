#include "CursorViewOverlay.h"

#include "utilities/Rendering/Surfaces/VideoFrameResource.h"

namespace Receiver {

void CursorViewOverlay::setImage(IVideoFramePtr frame, const Utilities::Geometry::PointT<int>&)
{
    clearSurfaces();
    if (isActive() && frame)
        enqueueSurface(std::make_shared<Utilities::Rendering::VideoFrameResource>(std::move(frame)));
}

} // namespace Receiver
