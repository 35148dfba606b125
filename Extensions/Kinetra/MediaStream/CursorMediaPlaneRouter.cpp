/*
 * Passes cursor shapes and positions straight on to the shared pipeline manager, taking no lock
 * and keeping no state beyond that reference.
 */
#include "CursorMediaPlaneRouter.h"

#include "ClientPipelineManager.h"

#include <cstdint>
#include <utility>

namespace KinetraMediaStream {

CursorMediaPlaneRouter::CursorMediaPlaneRouter(std::shared_ptr<ClientPipelineManager> manager)
    : m_manager(std::move(manager))
{
}

void CursorMediaPlaneRouter::sendData(LegacyProtocol::ICursorShapeData shape)
{
    m_manager->onCursorUpdate(std::move(shape));
}

void CursorMediaPlaneRouter::sendPosition(short x, short y)
{
    // A negative coordinate wraps: -1 arrives as 65535.
    m_manager->onCursorMoved(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

} // namespace KinetraMediaStream
