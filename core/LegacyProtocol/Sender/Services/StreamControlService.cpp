#include "core/LegacyProtocol/Sender/Services/StreamControlService.h"

#include <IceUtil/UUID.h>

StreamControlService::StreamControlService() : m_router("Media Stream Service")
{
    m_identity.name = IceUtil::generateUUID();
}

std::weak_ptr<IStreamControlRouter> StreamControlService::installRouter(std::weak_ptr<IStreamControlRouter> router)
{
    return m_router.install(std::move(router));
}

Ice::Identity StreamControlService::ident()
{
    return m_identity;
}

Ice::Identity StreamControlService::iceIdent()
{
    return m_identity;
}

void StreamControlService::enableGridPipeline(const Ice::Current&) {}

std::string StreamControlService::createVideoStream(Ice::Int encodingPreference, const Ice::Current&)
{
    return m_router.get()->createVideoStream(encodingPreference);
}

void StreamControlService::destroyVideoStream(const std::string& planeId, const Ice::Current&)
{
    m_router.get()->destroyVideoStream(planeId);
}

std::string StreamControlService::getCapabilities(const Ice::Current&)
{
    return m_router.get()->getCapabilities();
}

std::string StreamControlService::createCursorStream(const Ice::Current&)
{
    return m_router.get()->createCursorStream();
}

void StreamControlService::destroyCursorStream(const std::string& planeId, const Ice::Current&)
{
    m_router.get()->destroyCursorStream(planeId);
}

std::string StreamControlService::createNotificationStream(const Ice::Current&)
{
    return m_router.get()->createNotificationStream();
}

void StreamControlService::destroyNotificationStream(const std::string& planeId, const Ice::Current&)
{
    m_router.get()->destroyNotificationStream(planeId);
}

std::string StreamControlService::getSenderStatus(const Ice::Current&)
{
    return "Unknown";
}
