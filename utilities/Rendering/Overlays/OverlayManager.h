#pragma once

#include "IOverlayManager.h"

#include <map>

namespace Utilities {
namespace Rendering {

// The map of overlays, ordered by the ids' byte-wise comparison. The map has no lock: it is
// written only while the display is being set up.
class OverlayManager : public IOverlayManager {
public:
    void renderOverlays(ISurfaceRenderer& renderer, bool flag) override;
    void initializeOverlays(ISurfaceFactoryPtr& factory) override;
    void updateDisplayArea(int width, int height) override;
    OverlayPtr getOverlay(const std::string& id) const override;
    void installOverlay(const std::string& id, OverlayPtr overlay) override;
    void activateOverlay(const std::string& id) override;
    void deactivateOverlay(const std::string& id) override;
    void disableAllOverlays() override;
    unsigned int getNumActive() const;

private:
    OverlayPtr find(const std::string& id, const char* message) const;

    std::map<std::string, OverlayPtr> m_overlays;
};

} // namespace Rendering
} // namespace Utilities
