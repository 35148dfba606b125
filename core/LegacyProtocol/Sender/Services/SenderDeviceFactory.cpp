/*
 * Forwards the receiver's device requests and pairing events to whichever router is installed at
 * that moment. Each entry point takes its own strong reference through router() and then calls
 * without the router lock. The router mutex therefore guards just the pointer, and replacing the
 * router affects later requests while running ones finish on the old one.
 */
#include "core/LegacyProtocol/Sender/Services/SenderDeviceFactory.h"

// The pointer is stored unchecked; SenderSystem rejects a null connection before it builds the
// factory.
SenderDeviceFactory::SenderDeviceFactory(IConnection* connection) : m_connection(connection) {}

SenderDeviceFactory::~SenderDeviceFactory()
{
    // The router goes first: the base's farewell to the receiver must not reach it.
    std::lock_guard<std::mutex> lock(m_routerMutex);
    m_router.reset();
}

std::shared_ptr<ISenderDeviceFactoryRouter>
SenderDeviceFactory::installRouter(std::shared_ptr<ISenderDeviceFactoryRouter> router)
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    // After the swap the parameter holds the former router: with A installed and B passed in,
    // m_router is B and A is returned. Ownership of A moves to the caller, so it is not destroyed
    // under the lock.
    m_router.swap(router);
    return router;
}

std::shared_ptr<ISenderDeviceFactoryRouter> SenderDeviceFactory::router() const
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    return m_router;
}

// The local copy keeps the router alive for the whole call, even if installRouter replaces it
// meanwhile. The other create methods follow the same pattern.
Ice::ObjectPrx SenderDeviceFactory::createVirtualAudioDevice(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createVirtualAudioDevice(current) : Ice::ObjectPrx();
}

Ice::ObjectPrx SenderDeviceFactory::createPhysicalMicDevice(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createPhysicalMicDevice(current) : Ice::ObjectPrx();
}

Ice::ObjectPrx SenderDeviceFactory::createKeybdMouseDevice(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createKeybdMouseDevice(current) : Ice::ObjectPrx();
}

Ice::ObjectPrx SenderDeviceFactory::createPenDevice(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createPenDevice(current) : Ice::ObjectPrx();
}

Ice::ObjectPrx SenderDeviceFactory::createVirtualUsbDevice(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createVirtualUsbDevice(current) : Ice::ObjectPrx();
}

Ice::ObjectPrx SenderDeviceFactory::createClipboardDevice(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createClipboardDevice(current) : Ice::ObjectPrx();
}

Ice::ObjectPrx SenderDeviceFactory::createSmartcardBusTransport(const Ice::Current& current)
{
    auto routed = router();
    return routed ? routed->createSmartcardBusTransport(current) : Ice::ObjectPrx();
}

void SenderDeviceFactory::removeDeviceSession(const std::string& sessionId, const Ice::Current& current)
{
    if (auto routed = router()) {
        routed->removeDeviceSession(sessionId, current);
    }
}

// The router is looked up per event, so one installed after the pairing gets no onConnect from
// here for it, yet may still receive the matching onDisconnect.
void SenderDeviceFactory::onConnect(OrvCore::SessionIceIntfPrx receiverSession)
{
    if (auto routed = router()) {
        routed->onConnect(std::move(receiverSession));
    }
}

void SenderDeviceFactory::onDisconnect()
{
    if (auto routed = router()) {
        routed->onDisconnect();
    }
}
