#pragma once

#include "Overlay.h"

#include <string>

namespace Utilities {
namespace Rendering {

// The overlays of one renderer by id; active overlays are drawn in ascending id order (the last
// one drawn is on top). Overlays are installed while the display is set up, before rendering
// starts; drawing and initialisation run on the UI thread.
class IOverlayManager {
public:
    virtual ~IOverlayManager() = default;
    virtual void renderOverlays(ISurfaceRenderer& renderer, bool flag) = 0;
    virtual void initializeOverlays(ISurfaceFactoryPtr& factory) = 0;
    virtual void updateDisplayArea(int width, int height) = 0;
    // The errors below throw Utilities::Exception with the whole message as text.
    virtual OverlayPtr getOverlay(const std::string& id) const = 0;
    virtual void installOverlay(const std::string& id, OverlayPtr overlay) = 0;
    virtual void activateOverlay(const std::string& id) = 0;
    virtual void deactivateOverlay(const std::string& id) = 0;
    virtual void disableAllOverlays() = 0;
};

} // namespace Rendering
} // namespace Utilities
