#pragma once

namespace Utilities {
namespace Rendering {

// How the primary surface is sized in a session's view. The renderer stores the current mode and
// hands it, with the scale factor, to the geometry functions for every surface it draws.
enum ScaleMode : int {
    // Content at its own size times the scale factor, centred in the view when smaller.
    ScaleFactor = 0,
    // Content stretched to the view, both axes independently.
    ScaleToWindow = 1,
    // Content at the largest size of its own aspect ratio that fits the view, centred.
    AspectScaleToWindow = 2,
};

} // namespace Rendering
} // namespace Utilities
