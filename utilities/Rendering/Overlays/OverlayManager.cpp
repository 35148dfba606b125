/*
 * Keeps overlays in a map by id and runs drawing, initialisation and size changes over it in key
 * order. Only drawing and the active count look at the active flag; the other passes reach
 * inactive overlays too. Lookups by id go through find, which throws the caller's message with the
 * id appended.
 */
#include "OverlayManager.h"

#include "utilities/Exception.h"

namespace Utilities {
namespace Rendering {

void OverlayManager::renderOverlays(ISurfaceRenderer& renderer, bool flag)
{
    for (const auto& entry : m_overlays) {
        if (entry.second->isActive())
            entry.second->render(renderer, flag);
    }
}

void OverlayManager::initializeOverlays(ISurfaceFactoryPtr& factory)
{
    // Inactive overlays get the factory as well, so one activated later already has its fixed
    // surfaces.
    for (const auto& entry : m_overlays)
        entry.second->initialize(factory);
}

void OverlayManager::updateDisplayArea(int width, int height)
{
    for (const auto& entry : m_overlays)
        entry.second->notifyOutputWindowSize(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
}

OverlayPtr OverlayManager::find(const std::string& id, const char* message) const
{
    auto found = m_overlays.find(id);
    // Throwing here means callers can use the result without a null test.
    if (found == m_overlays.end())
        throw Utilities::Exception(message + id);
    return found->second;
}

OverlayPtr OverlayManager::getOverlay(const std::string& id) const
{
    return find(id, "OverlayManager::getOverlay - Invalid decorator asked for: ");
}

void OverlayManager::installOverlay(const std::string& id, OverlayPtr overlay)
{
    // Refusing null here lets the loops over the map dereference each entry unchecked.
    if (!overlay)
        throw Utilities::Exception("OverlayManager::installOverlay - Invalid overlay, it was not initialzied");
    // Tested before emplace, which would otherwise keep the old overlay and drop the new one
    // without an error.
    if (m_overlays.count(id))
        throw Utilities::Exception(
            "OverlayManager::installOverlay - Invalid overlayId, there is already an overlay with the id: " + id);
    m_overlays.emplace(id, std::move(overlay));
}

void OverlayManager::activateOverlay(const std::string& id)
{
    find(id, "OverlayManager::activateOverlay - Invalid overlayId, no overlay installed for id: ")->setActive(true);
}

void OverlayManager::deactivateOverlay(const std::string& id)
{
    find(id, "OverlayManager::deactivateOverlay - Invalid overlayId, no overlay installed for id: ")->setActive(false);
}

void OverlayManager::disableAllOverlays()
{
    // Overlays stay installed and keep their surfaces; activateOverlay brings one back without a
    // new initialisation.
    for (const auto& entry : m_overlays)
        entry.second->setActive(false);
}

unsigned int OverlayManager::getNumActive() const
{
    unsigned int count = 0;
    for (const auto& entry : m_overlays)
        count += entry.second->isActive() ? 1 : 0;
    return count;
}

} // namespace Rendering
} // namespace Utilities
