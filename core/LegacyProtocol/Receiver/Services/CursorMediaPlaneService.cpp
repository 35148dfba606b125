#include "core/LegacyProtocol/Receiver/Services/CursorMediaPlaneService.h"

#include "core/LegacyProtocol/Receiver/Services/WireChecks.h"
#include "core/LegacyProtocol/Translations.h"

#include <Ice/LocalException.h>

#include <utility>

CursorMediaPlaneService::CursorMediaPlaneService(std::string name)
{
    m_identity.name = std::move(name);
}

void CursorMediaPlaneService::installRouter(std::weak_ptr<ICursorMediaPlaneRouter> router)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_router = std::move(router);
}

Ice::Identity CursorMediaPlaneService::ident()
{
    return m_identity;
}

Ice::Identity CursorMediaPlaneService::iceIdent() const
{
    return m_identity;
}

std::shared_ptr<ICursorMediaPlaneRouter> CursorMediaPlaneService::router()
{
    std::shared_ptr<ICursorMediaPlaneRouter> router;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        router = m_router.lock();
    }
    if (!router) {
        throw Ice::FeatureNotSupportedException(__FILE__, __LINE__, "MediaStream Receiver Cursor");
    }
    return router;
}

void CursorMediaPlaneService::sendData(const Cursors::ICursorShapeData& shape, const Ice::Current&)
{
    auto target = router();
    WireChecks::checkCursorShape(shape);
    target->sendData(Translations::translate(shape));
}

void CursorMediaPlaneService::sendPosition(Ice::Short x, Ice::Short y, const Ice::Current&)
{
    router()->sendPosition(x, y);
}
