/*
 * Fills the creation parameters of a surface and translates between surface types and media kinds.
 * The two directions are not exact inverses, because two media kinds report RawSurface.
 */
#include "SurfaceCreateParams.h"

#include <map>
#include <stdexcept>

namespace Utilities {
namespace Rendering {

VideoFrameResourceCreationParams::VideoFrameResourceCreationParams(SurfaceType type, unsigned int width,
                                                                   unsigned int height, IHardwareDevicePtr device)
    : mediaId(mediaIdForSurfaceType(type)), device(std::move(device))
{
    attributes.width = width;
    attributes.height = height;
    attributes.type = type;
}

MediaId mediaIdForSurfaceType(SurfaceType type)
{
    switch (type) {
    case RawSurface:
        return MediaId::RawMedia;
    case PixmapSurface:
        return MediaId::PixmapMedia;
    case OpenGLSurface:
        return MediaId::OpenGLMedia;
    case D3D9Surface:
        return MediaId::D3D9Media;
    case D3D10Surface:
        return MediaId::D3D10Media;
    case D3D11Surface:
        return MediaId::D3D11Media;
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return static_cast<MediaId>(0);
}

SurfaceType surfaceTypeForMediaId(MediaId mediaId)
{
    // Built once, on the first call, and only read afterwards. RawSurface creates RawMedia, so
    // wrapping a CVMedia frame and then creating from the reported type gives another kind.
    static const std::map<MediaId, SurfaceType> table = {
        {MediaId::PixmapMedia, PixmapSurface}, {MediaId::OpenGLMedia, OpenGLSurface}, {MediaId::D3D9Media, D3D9Surface},
        {MediaId::D3D10Media, D3D10Surface},   {MediaId::D3D11Media, D3D11Surface},   {MediaId::RawMedia, RawSurface},
        {MediaId::CVMedia, RawSurface},
    };
    return table.at(mediaId);
}

} // namespace Rendering
} // namespace Utilities
