#pragma once

#include "IRenderer.h"
#include "Overlays/OverlayManager.h"

#include <map>
#include <mutex>

namespace Utilities {
namespace Rendering {

// The renderers' common part: the overlay manager and the performance observers (under their own
// mutex).
class OverlayRenderer : public IRenderer, public ISurfaceRenderer {
public:
    OverlayRenderer() = default;
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    IOverlayManager& getOverlaySystem() override;
    // Throws Utilities::Exception for a name already registered.
    void installPerformanceObserver(const std::string& name,
                                    std::shared_ptr<IRendererPerformanceObserver> observer) override;
    void removePerformanceObserver(const std::string& name) override;

    virtual void updateOverlays(ISurfaceFactoryPtr factory);
    virtual void renderOverlays(bool flag);
    virtual void notifyOverlaysOutputSizeChanged(unsigned int width, unsigned int height);
    virtual unsigned int numOfActiveOverlays();
    virtual void notifyObserversFrameRendered(int milliseconds);

private:
    OverlayManager m_overlays;
    std::mutex m_observerMutex;
    std::map<std::string, std::shared_ptr<IRendererPerformanceObserver>> m_observers;
};

} // namespace Rendering
} // namespace Utilities
