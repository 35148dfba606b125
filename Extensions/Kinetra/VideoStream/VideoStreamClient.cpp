#include "VideoStreamClient.h"

#include "ObserverRegistry.h"
#include "VideoStreamControllerObserver.h"
#include "VideoStreamControllerObserverService.h"
#include "VideoStreamControllerProxy.h"

#include "Properties/IProperties.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <VideoStreamIce.h>

#include <Ice/Ice.h>

namespace {

const char kControllerService[] = "VideoStreamService";
const char kObserverService[] = "VideoStreamControllerObserver";

} // namespace

VideoStreamClient::VideoStreamClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor)
    : m_connection(std::move(holder)), m_compositor(std::move(compositor))
{
}

ClientConnectResult VideoStreamClient::connect()
{
    const std::shared_ptr<INetwork> network = m_connection.connection ? m_connection.connection->network() : nullptr;
    if (!network) {
        throw Utilities::Exception("VideoStreamClient::connect - Invalid network object unable to make a connection");
    }
    const std::shared_ptr<Utilities::IProperties> properties = m_connection.connection->properties();
    if (!properties) {
        throw Utilities::Exception("Connection Properties required to make a DisplayStream connection");
    }
    bool served = false;
    std::shared_ptr<VideoStreamControllerObserver> observer;
    try {
        const VideoStream::VideoStreamControllerPrx controller =
            VideoStream::VideoStreamControllerPrx::checkedCast(network->getRemoteService(kControllerService));
        if (!controller) {
            throw Utilities::Exception("the sender's " + std::string(kControllerService) +
                                       " is not a VideoStream controller");
        }
        // The wrappers bind every proxy the sender hands over to this connection.
        controller->ice_getConnection();
        auto wrapper = std::make_shared<VideoStreamControllerProxy>(controller);
        observer = std::make_shared<VideoStreamControllerObserver>(m_connection, m_compositor, wrapper);
        const Ice::Identity identity =
            ObserverRegistry::serve(m_connection, new VideoStreamControllerObserverService(observer), kObserverService);
        served = true;
        wrapper->registerObserver(identity);
        observer->startUpdates();
        properties->setPropertyValue("Legacy.Video.OverrideInstalled", "1", Utilities::IProperty::CODE);
        m_observer = observer;
        return ClientConnectResult::Connected;
    } catch (const std::exception& failure) {
        LOG_ERROR(failure.what());
        if (observer) {
            observer->close();
        }
        if (served) {
            ObserverRegistry::remove(m_connection, kObserverService);
        }
        return ClientConnectResult::NotSupported;
    }
}

void VideoStreamClient::disconnect()
{
    if (const std::shared_ptr<VideoStreamControllerObserver> observer = m_observer.lock()) {
        observer->close();
    }
    m_observer.reset();
    ObserverRegistry::remove(m_connection, kObserverService);
}

std::string VideoStreamClient::id()
{
    return "VideoStreamClient";
}
