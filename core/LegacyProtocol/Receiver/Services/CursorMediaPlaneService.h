#pragma once

#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"

#include <ICursorMediaPlane.h>

#include <Ice/Identity.h>

#include <memory>
#include <mutex>
#include <string>

// Where the video extension installs its cursor media plane router. Thread-safe.
class ICursorMediaPlaneService {
public:
    virtual ~ICursorMediaPlaneService() = default;
    virtual void installRouter(std::weak_ptr<ICursorMediaPlaneRouter> router) = 0;
    virtual Ice::Identity ident() = 0;
};

// The receiver's servant of MediaStream::ICursorMediaPlane: checks each shape against its stated
// size (WireChecks) and hands shapes and positions to the router, failing with
// Ice::FeatureNotSupportedException "MediaStream Receiver Cursor" when there is none. Callbacks
// run on Ice server threads, several at once; the lock guards only the router reference, never
// the router call. Held by Ice handles.
class CursorMediaPlaneService : public ICursorMediaPlaneService, public MediaStream::ICursorMediaPlane {
public:
    explicit CursorMediaPlaneService(std::string name);

    void installRouter(std::weak_ptr<ICursorMediaPlaneRouter> router) override;
    Ice::Identity ident() override;
    Ice::Identity iceIdent() const;

    void sendData(const Cursors::ICursorShapeData& shape, const Ice::Current& current) override;
    void sendPosition(Ice::Short x, Ice::Short y, const Ice::Current& current) override;

private:
    std::shared_ptr<ICursorMediaPlaneRouter> router();

    std::mutex m_mutex;
    std::weak_ptr<ICursorMediaPlaneRouter> m_router;
    Ice::Identity m_identity;
};

using CursorMediaPlaneServicePtr = IceUtil::Handle<CursorMediaPlaneService>;
