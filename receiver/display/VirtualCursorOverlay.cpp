#include "VirtualCursorOverlay.h"

#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "video/Frames/IVideoFrame.h"

namespace Receiver {

using namespace Utilities::Rendering;

void VirtualCursorOverlay::updateCursor(const Utilities::Geometry::Point& point, const IVideoFramePtr& frame)
{
    if (!isActive() || !frame)
        return;
    clearSurfaces();
    auto surface = std::make_shared<VideoFrameResource>(frame->copyFrame());
    SurfaceAttributes attributes = surface->getAttributes();
    attributes.blended = 1;
    attributes.scaling = NativeAtScaledPosition;
    attributes.width = frame->getWidth();
    attributes.height = frame->getHeight();
    attributes.x = point.x;
    attributes.y = point.y;
    attributes.cpuAccess = false;
    surface->setAttributes(attributes);
    enqueueSurface(surface);
}

} // namespace Receiver
