#include "ColorizerOverlay.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

using namespace Utilities::Rendering;

void ColorizerOverlay::setActive(bool active)
{
    Overlay::setActive(active);
    if (!active) {
        std::lock_guard<std::recursive_mutex> lock(m_colorizerMutex);
        m_surface.reset();
    }
}

void ColorizerOverlay::addModify(unsigned int x, unsigned int y, unsigned int width, unsigned int height)
{
    handleChange(x, y, width, height, Color{255, 0, 0, 127}, Color{255, 0, 0, 229});
}

void ColorizerOverlay::addCopy(unsigned int x, unsigned int y, unsigned int width, unsigned int height)
{
    handleChange(x, y, width, height, Color{0, 255, 0, 127}, Color{0, 255, 0, 229});
}

void ColorizerOverlay::handleChange(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                                    const Color& fill, const Color& outline)
{
    if (!isActive())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_colorizerMutex);
    if (!m_surface) {
        try {
            m_surface = createSurface();
        } catch (const Utilities::Exception&) {
            // Not initialised by the renderer yet: nothing to draw on.
            return;
        }
        SurfaceAttributes attributes = m_surface->getAttributes();
        attributes.blended = 1;
        attributes.scaling = ScaledWithView;
        m_surface->setAttributes(attributes);
    }
    if (m_clearPending) {
        m_clearPending = false;
        m_surface->fill(Color{0, 0, 0, 0});
    }
    const ColorRect area{static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height),
                         fill};
    m_surface->fillRect(area);
    m_surface->drawRect(ColorRect{area.x, area.y, area.width, area.height, outline});
}

void ColorizerOverlay::reportChangesComplete()
{
    IRenderResourcePtr surface;
    {
        std::lock_guard<std::recursive_mutex> lock(m_colorizerMutex);
        surface = m_surface;
    }
    if (!isActive() || !surface)
        return;
    clearSurfaces();
    enqueueSurface(surface);
    m_clearPending = true;
}

} // namespace Receiver
