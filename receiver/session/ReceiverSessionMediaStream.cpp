// The session's media streams: its consumer factory, and the video, cursor and notification
// streams the factory creates at the sender.
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ProxyContainer.h"
#include "receiver/session/ReceiverSession.h"

#include "Properties/IPropertyAdapter.h"
#include "mediaStream/receive/ConsumerFactoryBase.h"
#include "mediaStream/receive/ReceiverPlatformInterrogatorBase.h"
#include "mediaStream/receive/StreamNames.h"
#include "receiver/session/IMediaControl.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/SocketAddress.h"

#include <Ice/LocalException.h>

namespace Receiver {

namespace {

MediaStream::IStreamControlPrx streamControlOf(const ProxyContainerPtr& proxies)
{
    return proxies ? proxies->streamControl() : MediaStream::IStreamControlPrx();
}

} // namespace

void ReceiverSession::createConsumerFactory()
{
    const auto interrogator = MediaStream::ReceiverPlatformInterrogatorBase::createInterrogator(0);
    const auto factory =
        interrogator->createConsumerFactoryWithSenderCapabilities(m_sessionId, streamControlOf(getProxies()));
    if (!factory) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    factory->createMediaControl();
}

void ReceiverSession::discardMediaStreams(bool tellSender)
{
    if (!m_collaborators.mediaControl) {
        LOG_ERROR("no media control; the streams made stay");
        return;
    }
    try {
        if (tellSender) {
            m_collaborators.mediaControl->destroyAllStreams(m_sessionId);
        } else {
            m_collaborators.mediaControl->destroyAllStreamsWithoutCommunication(m_sessionId);
        }
    } catch (const std::exception& e) {
        // The creation's own failure is the one the caller must see.
        LOG_ERROR("the streams made were not all taken down: " << e.what());
    }
}

void ReceiverSession::enableMediaStream()
{
    m_connectionType.store(static_cast<int>(ConnectionType::MediaStream));
    bool gpu = false;
    try {
        Cxx::Internal::fromString<bool>()(
            gpu, Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty("ImageCodec.UseGPU"));
    } catch (const std::exception& e) {
        LOG_DEBUG("ReceiverSession::enableMediaStream - ImageCodec.UseGPU unreadable: " << e.what());
    }
    try {
        const auto factory = Crestal::CrestalRegistry::instance()->get<MediaStream::ConsumerFactoryBase>(
            Crestal::CrestalRegistry::getIdName(m_sessionId, MediaStream::ConsumerFactoryBase::m_crestalName));
        IceFacade* facade = IceFacade::Instance();
        factory->setObjectAdapters(facade->getAdapter(), facade->getVessaAdapter());
        if (isVessaUdpActive()) {
            factory->enableVessaUdpTransport();
        } else {
            factory->disableVessaUdpTransport();
        }
        const auto address = getSocketAddress();
        if (!address) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        const MediaStream::IStreamControlPrx control = streamControlOf(getProxies());
        const std::string host = address->hostname();
        const int port = address->port();
        try {
            factory->createVideoStream(host, port, getVideoStreamObserver(), gpu, m_sessionId, control);
            factory->createCursorStream(host, port, getCursorStreamObserver(), m_sessionId, control);
            factory->createNotificationStream(host, port, m_sessionId, control);
        } catch (const Ice::TimeoutException&) {
            // A sender that does not answer is not asked again for each stream made so far.
            discardMediaStreams(false);
            throw;
        } catch (...) {
            // The factory took down the stream that failed; the ones before it would stay the
            // session's (sinks, servants, media control's entries) and refuse the next connect.
            discardMediaStreams(true);
            throw;
        }
    } catch (const Ice::AlreadyRegisteredException& e) {
        LOG_ERROR("ReceiverSession::enableMediaStream - IceObjectAlreadyRegistered " << e.id);
        throw;
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ReceiverSession::enableMediaStream - " << e.what());
        throw;
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR("ReceiverSession::enableMediaStream - ice exception - " << e.what());
        throw;
    } catch (const MediaStream::StreamNameException& e) {
        LOG_ERROR("ReceiverSession::enableMediaStream - " << e.what());
        throw;
    }
}

} // namespace Receiver
