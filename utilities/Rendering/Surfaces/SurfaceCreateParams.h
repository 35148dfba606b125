#pragma once

#include "SurfaceAttributes.h"
#include "video/Frames/MediaTypes.h"
#include "video/Frames/VideoFrameFwd.h"

namespace Utilities {
namespace Rendering {

// What a surface factory creates surfaces from.
class SurfaceCreateParams {
public:
    virtual ~SurfaceCreateParams() = default;
};

// Parameters of frame-backed surfaces: attributes of the given size and type (every other field
// at its default), the media kind the type's frames are made of, and the device to make them on
// (may be empty: the frame layer then makes one).
class VideoFrameResourceCreationParams : public SurfaceCreateParams {
public:
    VideoFrameResourceCreationParams(SurfaceType type, unsigned int width, unsigned int height,
                                     IHardwareDevicePtr device);

    SurfaceAttributes attributes;
    MediaId mediaId;
    IHardwareDevicePtr device;
};

// The media kind a surface type's frames are created with; a type outside the table gives
// MediaId 0.
MediaId mediaIdForSurfaceType(SurfaceType type);
// The surface type a wrapped frame of that media kind reports; std::out_of_range for a kind
// without one.
SurfaceType surfaceTypeForMediaId(MediaId mediaId);

} // namespace Rendering
} // namespace Utilities
