/*
 * Passes overlay work on to the overlay manager and keeps the performance observers by name. When
 * overlays are drawn, this object hands itself over as the surface renderer, so each surface comes
 * back to the derived class's renderSurface. The observer map has its own mutex, which the overlay
 * calls don't take.
 */
#include "OverlayRenderer.h"

#include "utilities/Exception.h"

namespace Utilities {
namespace Rendering {

IOverlayManager& OverlayRenderer::getOverlaySystem()
{
    return m_overlays;
}

void OverlayRenderer::installPerformanceObserver(const std::string& name,
                                                 std::shared_ptr<IRendererPerformanceObserver> observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    if (m_observers.count(name))
        throw Utilities::Exception("OverlayRenderer::installPerformanceObserver - name[" + name +
                                   "] is already registered");
    m_observers.emplace(name, std::move(observer));
}

void OverlayRenderer::removePerformanceObserver(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    // Erasing a name that was never registered does nothing.
    m_observers.erase(name);
}

void OverlayRenderer::updateOverlays(ISurfaceFactoryPtr factory)
{
    m_overlays.initializeOverlays(factory);
}

void OverlayRenderer::renderOverlays(bool flag)
{
    m_overlays.renderOverlays(*this, flag);
}

void OverlayRenderer::notifyOverlaysOutputSizeChanged(unsigned int width, unsigned int height)
{
    m_overlays.updateDisplayArea(static_cast<int>(width), static_cast<int>(height));
}

unsigned int OverlayRenderer::numOfActiveOverlays()
{
    return m_overlays.getNumActive();
}

void OverlayRenderer::notifyObserversFrameRendered(int milliseconds)
{
    // Held through the callbacks, so frameRendered must not install or remove observers here: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_observerMutex);
    for (const auto& entry : m_observers) {
        if (entry.second)
            entry.second->frameRendered(milliseconds);
    }
}

} // namespace Rendering
} // namespace Utilities
