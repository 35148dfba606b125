/*
 * Keeps an overlay's surface list and hands copies of it out for drawing. A surface is made by the
 * stored factory, prepared and appended by enqueueSurface, then copied by render and passed to
 * onRender. initialize has to run before createSurface, since it stores the factory.
 */
#include "Overlay.h"

#include "utilities/Exception.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/NullChangeTracker.h"

namespace Utilities {
namespace Rendering {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

bool Overlay::isActive() const
{
    return m_active.load();
}

void Overlay::setActive(bool active)
{
    m_active.store(active);
}

void Overlay::notifyOutputWindowSize(unsigned int, unsigned int) {}

void Overlay::initializeOverlay() {}

void Overlay::onRender(ISurfaceRenderer& renderer, bool, Surfaces surfaces)
{
    for (const auto& surface : surfaces)
        renderer.renderSurface(surface);
}

void Overlay::render(ISurfaceRenderer& renderer, bool flag)
{
    Surfaces copy;
    {
        Lock lock(m_mutex);
        copy = m_surfaces;
    }
    onRender(renderer, flag, std::move(copy));
}

void Overlay::initialize(ISurfaceFactoryPtr& factory)
{
    // initializeOverlay may call createSurface and enqueueSurface, which take this mutex again on
    // the same thread; that works because it is recursive.
    Lock lock(m_mutex);
    m_factory = factory;
    m_surfaces.clear();
    initializeOverlay();
}

void Overlay::clearSurfaces()
{
    // Declared outside the locked block, so surfaces whose last reference is here are destroyed
    // after the mutex is released.
    Surfaces released;
    {
        Lock lock(m_mutex);
        released.swap(m_surfaces);
    }
}

void Overlay::enqueueSurface(const IRenderResourcePtr& surface)
{
    if (!surface)
        return;
    if (IVideoFramePtr frame = surface->getFrame()) {
        const SurfaceAttributes attributes = surface->getAttributes();
        // This tracker still reports the full area after clear(), so the surface never counts as
        // unchanged.
        frame->setChangeTracker(std::make_shared<NullChangeTracker>(static_cast<int>(attributes.width),
                                                                    static_cast<int>(attributes.height)));
        if (frame->isMapped()) {
            frame->unmap();
            frame->map(MapMode::ReadWrite);
        }
    }
    Lock lock(m_mutex);
    m_surfaces.push_back(surface);
}

Overlay::Surfaces Overlay::getSurfaces() const
{
    Lock lock(m_mutex);
    return m_surfaces;
}

ISurfaceFactoryPtr Overlay::factory() const
{
    Lock lock(m_mutex);
    if (!m_factory)
        throw Utilities::Exception("Overlay has no surface factory");
    // Returns a shared pointer of the caller's own, which keeps the factory alive once the lock is
    // gone.
    return m_factory;
}

SurfaceAttributes Overlay::getDefaultAttributesFromFactory()
{
    return factory()->getDefaultAttributes();
}

IRenderResourcePtr Overlay::createSurface()
{
    return factory()->createDataSurface();
}

} // namespace Rendering
} // namespace Utilities
