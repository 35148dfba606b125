/*
 * Translates cursor updates into sends on a receiver's cursor proxy, narrowing positions to the
 * wire's range on the way.
 */
#include "MediaStreamCursorObserver.h"

#include "SenderWireValues.h"

#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"
#include "utilities/Exception.h"

namespace {

// Lets the constructor validate the proxy inside its initializer list. The base is built first, so
// if both arguments are invalid, the base's exception is the one thrown.
std::shared_ptr<ICursorMediaPlaneProxy> checked(std::shared_ptr<ICursorMediaPlaneProxy> proxy)
{
    if (!proxy)
        throw Utilities::Exception("MediaStreamCursorObserver needs a valid cursor proxy pointer");
    return proxy;
}

} // namespace

MediaStreamCursorObserver::MediaStreamCursorObserver(ConnectionHolder connection,
                                                     std::shared_ptr<ICursorMediaPlaneProxy> proxy)
    : StreamCursorUpdaterObserver(std::move(connection)), m_proxy(checked(std::move(proxy)))
{
}

void MediaStreamCursorObserver::cursorMovedAction(const Utilities::Geometry::PointT<int>& position)
{
    // Each axis is limited separately, so a position outside the range on one axis keeps its exact
    // value on the other.
    m_proxy->sendPosition(SenderWireValues::coordinate(position.x), SenderWireValues::coordinate(position.y));
}

void MediaStreamCursorObserver::cursorChangedAction(LegacyProtocol::ICursorShapeData shape)
{
    m_proxy->sendData(std::move(shape));
}
