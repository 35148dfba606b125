/*
 * Turns domain calls into Ice invocations on the receiver's callback object, translating domain
 * types on the way. Each method picks one of three proxy forms derived from the same proxy, and
 * that choice decides whether the call waits for a reply, is sent without one, or is queued. A
 * frame starts with a oneway beginImageUpdate, queues its pieces and endImageUpdate in the batch,
 * and needs flushBatches to push the queue out.
 */
#include "core/LegacyProtocol/Sender/Services/ReceiverProxy.h"

#include "core/LegacyProtocol/Translations.h"

#include <IceUtil/Exception.h>

namespace {

// Hands back the caller's own reference, so the check fits inside an initializer list without
// copying the proxy.
const Receiver::IReceiverIntfPrx& notNull(const Receiver::IReceiverIntfPrx& proxy)
{
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return proxy;
}

} // namespace

// The check sits in the first initializer because the other two dereference the same proxy;
// m_oneway is initialized first, so a null proxy throws before they run.
ReceiverProxy::ReceiverProxy(const Receiver::IReceiverIntfPrx& proxy)
    : m_oneway(notNull(proxy)->ice_oneway()), m_twoway(proxy->ice_twoway()), m_batch(proxy->ice_batchOneway())
{
}

void ReceiverProxy::beginImageUpdate()
{
    m_oneway->beginImageUpdate(Ice::noExplicitContext);
}

void ReceiverProxy::putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                                   const std::vector<unsigned char>& data)
{
    m_batch->putImageUpdate(Translations::translate(codec), x, y, width, height, data, Ice::noExplicitContext);
}

// Bypasses the batch, so a copy can leave ahead of pieces still queued; call flushBatches first
// when the copy depends on them.
void ReceiverProxy::putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                            short destinationY)
{
    m_oneway->putCopy(sourceX, sourceY, width, height, destinationX, destinationY, Ice::noExplicitContext);
}

// Queued on the same proxy as the pieces, which keeps it behind them in the batch.
void ReceiverProxy::endImageUpdate(int pieceCount)
{
    m_batch->endImageUpdate(pieceCount, Ice::noExplicitContext);
}

void ReceiverProxy::setCursorShape(const LegacyProtocol::ICursorShapeData& shape)
{
    m_oneway->setCursorShape(Translations::translate(shape), Ice::noExplicitContext);
}

void ReceiverProxy::setCursorPosition(short x, short y)
{
    m_oneway->setCursorPosition(x, y, Ice::noExplicitContext);
}

void ReceiverProxy::changeDisplayResolution(const LegacyProtocol::DisplaySize& size)
{
    m_oneway->changeDisplayResolution(Translations::translate(size), Ice::noExplicitContext);
}

void ReceiverProxy::setFloorOwner(bool owner)
{
    m_oneway->setFloorOwner(owner, Ice::noExplicitContext);
}

// Needs the twoway proxy: the responses come back as an out parameter, which a oneway call cannot
// deliver.
void ReceiverProxy::getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                                   std::vector<std::string>& responses)
{
    m_twoway->getPamResponse(Translations::translate(messages), responses, Ice::noExplicitContext);
}

void ReceiverProxy::sync()
{
    m_oneway->sync(Ice::noExplicitContext);
}

void ReceiverProxy::disconnect()
{
    m_twoway->disconnect(Ice::noExplicitContext);
}

void ReceiverProxy::reconnect(const std::string& cookie)
{
    m_twoway->reconnect(cookie, Ice::noExplicitContext);
}

void ReceiverProxy::setReconnectCookie(const std::string& cookie)
{
    m_oneway->setReconnectCookie(cookie, Ice::noExplicitContext);
}

void ReceiverProxy::getHostName(std::string& name)
{
    m_twoway->getHostName(name, Ice::noExplicitContext);
}

std::string ReceiverProxy::getVordaReceiverVersion()
{
    return m_twoway->getVordaReceiverVersion(Ice::noExplicitContext);
}

void ReceiverProxy::isConnectionCompleteSupported()
{
    m_twoway->isConnectionCompleteSupported(Ice::noExplicitContext);
}

void ReceiverProxy::lensEnableEvent()
{
    m_twoway->lensEnableEvent(Ice::noExplicitContext);
}

void ReceiverProxy::lensDisableEvent()
{
    m_twoway->lensDisableEvent(Ice::noExplicitContext);
}

void ReceiverProxy::lensViewportEvent(const std::vector<LegacyProtocol::LensViewport>& viewports)
{
    m_twoway->lensViewportEvent(Translations::translate(viewports), Ice::noExplicitContext);
}

// Sends only what was queued through m_batch; the other two proxies hold nothing back.
void ReceiverProxy::flushBatches()
{
    m_batch->ice_flushBatchRequests();
}

void ReceiverProxy::closeConnection(bool force)
{
    m_twoway->ice_getConnection()->close(force ? Ice::ConnectionCloseForcefully : Ice::ConnectionCloseGracefully);
}

void ReceiverProxy::ping()
{
    m_oneway->ice_ping(Ice::noExplicitContext);
}

// Ice may have to establish the connection here if the proxy has none yet, so this can block or
// throw.
Ice::ConnectionPtr ReceiverProxy::connection() const
{
    return m_twoway->ice_getConnection();
}

Ice::ObjectPrx ReceiverProxy::rawProxy() const
{
    return m_twoway;
}
