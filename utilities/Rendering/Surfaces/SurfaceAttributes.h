#pragma once

#include <cstdint>

namespace Utilities {
namespace Rendering {

// The kind of memory that holds a surface's pixels.
enum SurfaceType : int {
    RawSurface = 0,
    PixmapSurface = 1,
    OpenGLSurface = 2,
    D3D9Surface = 3,
    D3D10Surface = 4,
    D3D11Surface = 5,
};

// How the renderer sizes a surface and places its origin in the view.
enum SurfaceScaling : int {
    // Origin and size follow the view's scale mode, scale factor and centring.
    ScaledWithView = 0,
    // The surface's own size at its own (unscaled) placement.
    NativeSize = 1,
    // The whole view, whatever the surface's size.
    FillView = 2,
    // The surface's own size at an origin that follows the view's scaling.
    NativeAtScaledPosition = 3,
};

// Where a surface's origin lies before scaling.
enum SurfacePlacement : int {
    AtPosition = 0,
    // Centred on the primary surface.
    CenterOnSurface = 1,
    // Centred in the view.
    CenterInView = 2,
};

// Description of one surface: its size, memory kind, and how the renderer draws it. A plain value;
// copies are independent.
class SurfaceAttributes {
public:
    SurfaceAttributes() = default;
    SurfaceAttributes(const SurfaceAttributes&) = default;
    SurfaceAttributes& operator=(const SurfaceAttributes&) = default;
    virtual ~SurfaceAttributes() = default;

    uint32_t width = 0;
    uint32_t height = 0;
    // Non-zero: drawn with alpha blending.
    int32_t blended = 0;
    SurfaceScaling scaling = ScaledWithView;
    SurfaceType type = RawSurface;
    // Origin used with AtPosition placement.
    int32_t x = 0;
    int32_t y = 0;
    SurfacePlacement placement = AtPosition;
    // Keep the frame mapped so the processor can draw into it.
    bool cpuAccess = true;
};

} // namespace Rendering
} // namespace Utilities
