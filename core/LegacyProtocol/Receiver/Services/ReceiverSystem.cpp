#include "core/LegacyProtocol/Receiver/Services/ReceiverSystem.h"

#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Connection.h>

ReceiverSystem::ReceiverSystem(IConnection* connection) : m_connection(connection)
{
    if (!m_connection) {
        throw Utilities::Exception("Invalid connection");
    }
    m_receiverService = new ReceiverService();
    installReceiverService();
}

ReceiverSystem::~ReceiverSystem()
{
    try {
        if (auto network = std::dynamic_pointer_cast<IceNetwork>(m_connection->network())) {
            for (const char* name : {"ReceiverIntf", "CursorMediaPlane"}) {
                try {
                    network->removeLocalService(name);
                } catch (const std::exception&) {
                    // Not registered (or already gone): nothing to undo.
                }
            }
        }
    } catch (const std::exception&) {
    }
    m_receiverService->shutdown();
    // Neither mode waits for the sender: a graceful close lets Ice finish the exchange within its
    // own close time-out.
    const Ice::ConnectionClose mode = m_connection->networkStatus() == NetworkStatus::Disconnecting_Forceful
                                          ? Ice::ConnectionCloseForcefully
                                          : Ice::ConnectionCloseGracefully;
    const Ice::ObjectPrx proxies[] = {m_displayProxy ? m_displayProxy->underlyingProxy() : Ice::ObjectPrx(),
                                      m_streamControlProxy ? m_streamControlProxy->underlyingProxy() : Ice::ObjectPrx(),
                                      m_lensProxy ? m_lensProxy->underlyingProxy() : Ice::ObjectPrx(),
                                      m_codecProxy ? m_codecProxy->underlyingProxy() : Ice::ObjectPrx()};
    for (const auto& proxy : proxies) {
        try {
            if (proxy) {
                if (Ice::ConnectionPtr connection = proxy->ice_getCachedConnection()) {
                    connection->close(mode);
                }
            }
        } catch (const std::exception& error) {
            LOG_DEBUG("closing a sender connection failed: " << error.what());
        }
    }
}

std::shared_ptr<IceNetwork> ReceiverSystem::iceNetwork()
{
    auto network = std::dynamic_pointer_cast<IceNetwork>(m_connection->network());
    if (!network) {
        throw Utilities::Exception("Only supports IceNetwork");
    }
    return network;
}

void ReceiverSystem::installReceiverService()
{
    iceNetwork()->registerLocalService(m_receiverService, "ReceiverIntf", m_receiverService->iceIdent());
}

IReceiverService& ReceiverSystem::receiver()
{
    return *m_receiverService;
}

ICursorMediaPlaneService& ReceiverSystem::cursorMediaPlane()
{
    if (!m_cursorMediaPlane) {
        throw Utilities::Exception("ReceiverSystem::cursorMediaPlane - No installed cursor media plane");
    }
    return *m_cursorMediaPlane;
}

void ReceiverSystem::initializeRemoteProxies(std::shared_ptr<ISenderProxy> senderProxy)
{
    m_senderProxy = std::move(senderProxy);
    if (!m_senderProxy) {
        throw Utilities::Exception("Invalid sender proxy");
    }
    m_senderProxy->registerReceiver(m_receiverService->ident());
    m_displayProxy = std::make_shared<SenderDisplayProxy>(
        Sender::ISenderDisplayIntfPrx::uncheckedCast(m_senderProxy->getSenderDisplay()));
    m_streamControlProxy = std::make_shared<StreamControlProxy>(
        MediaStream::IStreamControlPrx::uncheckedCast(m_senderProxy->getStreamControl()));
    m_lensProxy = std::make_shared<LensProxy>(Sender::IIceSenderLensPrx::uncheckedCast(m_senderProxy->getLens()));
    m_codecProxy = std::make_shared<CodecProxy>(OrvCodec::ICodecIntfPrx::uncheckedCast(m_senderProxy->getCodecIntf()));
}

std::shared_ptr<ISenderProxy> ReceiverSystem::senderProxy()
{
    return m_senderProxy;
}
std::shared_ptr<ICodecProxy> ReceiverSystem::codecProxy()
{
    return m_codecProxy;
}
std::shared_ptr<ILensProxy> ReceiverSystem::lensProxy()
{
    return m_lensProxy;
}
std::shared_ptr<ISenderDisplayProxy> ReceiverSystem::displayProxy()
{
    return m_displayProxy;
}
std::shared_ptr<IStreamControlProxy> ReceiverSystem::streamControlProxy()
{
    return m_streamControlProxy;
}

void ReceiverSystem::createCursorMediaPlane(std::string name)
{
    m_cursorMediaPlane = new CursorMediaPlaneService(std::move(name));
    iceNetwork()->registerLocalService(m_cursorMediaPlane, "CursorMediaPlane", m_cursorMediaPlane->iceIdent());
}
