#pragma once

#include "utilities/Rendering/Surfaces/IRenderResource.h"

namespace Utilities {
namespace Rendering {

// What overlays draw through: the renderer, on the UI thread with its context current.
class ISurfaceRenderer {
public:
    virtual ~ISurfaceRenderer() = default;
    // Draws one surface in the view; an empty pointer draws nothing.
    virtual void renderSurface(const IRenderResourcePtr& surface) = 0;
};

} // namespace Rendering
} // namespace Utilities
