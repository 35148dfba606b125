#include "VideoStreamService.h"

#include "SenderNetwork.h"

#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"

VideoStreamService::VideoStreamService(IConnection* connection, std::shared_ptr<Pipeline::VideoSourceManager> manager)
    : ExtensionObject(connection), m_manager(std::move(manager)), m_network(connectionNetwork(connection))
{
}

VideoStreamService::~VideoStreamService()
{
    // Whoever still holds the controller for a moment (a notification, a dispatch) must not be
    // the one who ends the sources after the connection is gone.
    if (m_controller) {
        m_controller->object()->close();
    }
}

bool VideoStreamService::start()
{
    m_controller = IceProxyHelper<VideoStreamControllerService, VideoStreamSourceManagerObserver>::create(
        m_network, ConnectionHolder{connection(), uniqueId()}, m_manager);
    m_manager->attach(std::weak_ptr<Pipeline::VideoSourceManagerObserver>(m_controller->object()));
    return true;
}
