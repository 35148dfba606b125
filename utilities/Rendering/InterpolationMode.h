#pragma once

namespace Utilities {
namespace Rendering {

// The interpolation programs of the renderer, by mode; Auto chooses per draw.
enum InterpolationMode : int {
    BasicNearest = 0,
    BasicLinear = 1,
    BiLinear = 2,
    Super = 3,
    BiCubicTriang = 4,
    BiCubicBSpline = 5,
    BiCubicCatMull = 6,
    BiCubicBell = 7,
    Lanzcos = 8,
    Auto = 9,
};

} // namespace Rendering
} // namespace Utilities
