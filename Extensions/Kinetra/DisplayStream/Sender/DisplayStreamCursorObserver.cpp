#include "DisplayStreamCursorObserver.h"

#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <limits>

namespace {

bool cursorFieldFits(int value)
{
    return value >= std::numeric_limits<short>::min() && value <= std::numeric_limits<short>::max();
}

} // namespace

DisplayStreamCursorObserver::DisplayStreamCursorObserver(ConnectionHolder connection,
                                                         std::shared_ptr<IReceiverProxy> proxy)
    : StreamCursorUpdaterObserver(std::move(connection)), m_proxy(std::move(proxy))
{
    if (!m_proxy)
        throw Utilities::Exception("DisplayStreamCursorObserver needs a receiver proxy pointer");
}

void DisplayStreamCursorObserver::cursorMovedAction(const Utilities::Geometry::PointT<int>& position)
{
    if (!cursorFieldFits(position.x) || !cursorFieldFits(position.y)) {
        // Cut to 16 bits it would show the cursor somewhere else on the receiver's desktop.
        if (!m_outOfRangeLogged.exchange(true))
            LOG_WARN("cursor position (" << position.x << ", " << position.y << ") is outside "
                                         << std::numeric_limits<short>::min() << " to "
                                         << std::numeric_limits<short>::max() << "; not sent");
        return;
    }
    m_proxy->setCursorPosition(static_cast<short>(position.x), static_cast<short>(position.y));
}

void DisplayStreamCursorObserver::cursorChangedAction(LegacyProtocol::ICursorShapeData shape)
{
    m_proxy->setCursorShape(shape);
}
