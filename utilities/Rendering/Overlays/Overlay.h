#pragma once

#include "ISurfaceRenderer.h"
#include "utilities/Rendering/Surfaces/ISurfaceFactory.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Utilities {
namespace Rendering {

// A named set of surfaces drawn over the primary surface, in list order. Created inactive and
// without a factory; the renderer initialises it with its factory whenever the primary surface
// changes size. The recursive mutex guards the factory and the list; render copies the list under
// it and draws outside it, so no thread draws while holding an overlay's mutex.
class Overlay {
public:
    using Surfaces = std::vector<IRenderResourcePtr>;

    Overlay() = default;
    virtual ~Overlay() = default;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    virtual bool isActive() const;
    virtual void setActive(bool active);
    virtual void notifyOutputWindowSize(unsigned int width, unsigned int height);
    // Builds the overlay's fixed surfaces; called by initialize with the mutex held.
    virtual void initializeOverlay();
    // Draws the surfaces in order; the flag is not used.
    virtual void onRender(ISurfaceRenderer& renderer, bool flag, Surfaces surfaces);

    void render(ISurfaceRenderer& renderer, bool flag);
    // Stores the factory, empties the list and rebuilds the fixed surfaces.
    void initialize(ISurfaceFactoryPtr& factory);
    void clearSurfaces();
    // Marks the surface entirely changed, remaps it for the renderer and appends it.
    void enqueueSurface(const IRenderResourcePtr& surface);
    Surfaces getSurfaces() const;
    // Throw Utilities::Exception "Overlay has no surface factory" before initialize.
    SurfaceAttributes getDefaultAttributesFromFactory();
    IRenderResourcePtr createSurface();

protected:
    mutable std::recursive_mutex m_mutex;

private:
    ISurfaceFactoryPtr factory() const;

    // Read by the renderer without the mutex.
    std::atomic<bool> m_active{false};
    ISurfaceFactoryPtr m_factory;
    Surfaces m_surfaces;
};

using OverlayPtr = std::shared_ptr<Overlay>;

} // namespace Rendering
} // namespace Utilities
