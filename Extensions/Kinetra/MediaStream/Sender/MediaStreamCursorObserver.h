#pragma once

#include "Extensions/Kinetra/Pipeline/StreamCursorUpdaterObserver.h"

#include <memory>

class ICursorMediaPlaneProxy;

// Carries the desktop's cursor to one MediaStream receiver: moves and shapes from the cursor
// updater go out at once on the receiver's cursor plane (one-way). Failures are reported to the
// connection by the base. Called on the cursor updater's thread; nothing changes after
// construction. Held by the manager observer; the cursor updater holds it weakly.
class MediaStreamCursorObserver : public Pipeline::StreamCursorUpdaterObserver {
public:
    // Throws Utilities::Exception "MediaStreamCursorObserver needs a valid cursor proxy pointer";
    // the base rejects a holder without a connection.
    MediaStreamCursorObserver(ConnectionHolder connection, std::shared_ptr<ICursorMediaPlaneProxy> proxy);

    // A coordinate beyond the wire's 16 bits is held at its edge, never wrapped.
    void cursorMovedAction(const Utilities::Geometry::PointT<int>& position) override;
    void cursorChangedAction(LegacyProtocol::ICursorShapeData shape) override;

private:
    std::shared_ptr<ICursorMediaPlaneProxy> m_proxy;
};
