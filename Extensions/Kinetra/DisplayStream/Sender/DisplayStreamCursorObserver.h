#pragma once

#include "Extensions/Kinetra/Pipeline/StreamCursorUpdaterObserver.h"

#include <atomic>
#include <memory>

class IReceiverProxy;

// The DisplayStream connection's cursor: the cursor updater's moves and shapes go to the receiver
// as the legacy cursor position and shape calls (one-way, outside the image batch). A position
// outside the wire's 16-bit range is not sent (the first such one is logged at WARN); the next
// position inside it is. The connection's manager observer owns it; the cursor updater holds it
// weakly. Called on the cursor updater's thread.
class DisplayStreamCursorObserver : public Pipeline::StreamCursorUpdaterObserver {
public:
    // Throws Utilities::Exception "DisplayStreamCursorObserver needs a receiver proxy pointer", or
    // the base's exception without a connection.
    DisplayStreamCursorObserver(ConnectionHolder connection, std::shared_ptr<IReceiverProxy> proxy);

    void cursorMovedAction(const Utilities::Geometry::PointT<int>& position) override;
    void cursorChangedAction(LegacyProtocol::ICursorShapeData shape) override;

private:
    std::shared_ptr<IReceiverProxy> m_proxy;
    std::atomic<bool> m_outOfRangeLogged{false};
};
