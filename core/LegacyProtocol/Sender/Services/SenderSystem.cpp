/*
 * Builds the sender's five servants, registers them in the connection's Ice network and takes them
 * out again on destruction. Construction either registers all of them or undoes what it did and
 * throws. Later, receiverRegistered looks up the receiver's proxy in the same network and
 * publishes it for receiverProxy; a mutex guards that one pointer, while the servant handles are
 * set just in the constructor.
 */
#include "core/LegacyProtocol/Sender/Services/SenderSystem.h"

#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Sender/Services/ReceiverProxy.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <IReceiverIntf.h>

#include <string>

namespace {

template <typename Handle> auto& notNull(const Handle& handle)
{
    if (!handle) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return *handle;
}

} // namespace

// The order must match the services array in registerServices: names and servants are paired by
// index, and removal after a partial registration relies on it.
const char* const SenderSystem::kServiceNames[5] = {"SenderDisplay", "StreamControl", "CodecIntf", "LensIntf",
                                                    "SenderDeviceFactory"};

SenderSystem::SenderSystem(IConnection* connection) : m_connection(connection)
{
    if (!m_connection) {
        throw Utilities::Exception("SenderSystem::SenderSystem - Invalid connection object");
    }
    // Checked before any servant is created, so an unsupported network fails with nothing to undo.
    const std::shared_ptr<IceNetwork> network = iceNetwork("SenderSystem::SenderSystem");
    m_display = new SenderDisplayService();
    m_streamControl = new StreamControlService();
    m_codec = new CodecService();
    m_lens = new LensService();
    m_deviceFactory = new SenderDeviceFactory(m_connection);
    registerServices(*network);
}

SenderSystem::~SenderSystem()
{
    removeServices(5);
    {
        std::lock_guard<std::mutex> lock(m_receiverMutex);
        m_receiver.reset();
    }
}

// An empty network and one of another type both make the cast null and give the same error,
// prefixed with the caller's name.
std::shared_ptr<IceNetwork> SenderSystem::iceNetwork(const char* method) const
{
    auto network = std::dynamic_pointer_cast<IceNetwork>(m_connection->network());
    if (!network) {
        throw Utilities::Exception(std::string(method) + " - Only supports IceNetwork");
    }
    return network;
}

void SenderSystem::registerServices(IceNetwork& network)
{
    Ice::Identity factoryIdentity;
    // The factory is registered under its session id, whereas the other servants supply their own
    // iceIdent().
    factoryIdentity.name = m_deviceFactory->sessionId();
    const std::pair<Ice::ObjectPtr, Ice::Identity> services[5] = {{m_display, m_display->iceIdent()},
                                                                  {m_streamControl, m_streamControl->iceIdent()},
                                                                  {m_codec, m_codec->iceIdent()},
                                                                  {m_lens, m_lens->iceIdent()},
                                                                  {m_deviceFactory, factoryIdentity}};
    std::size_t registered = 0;
    try {
        // The counter advances after a successful registration, so in the handler it is the index
        // of the one that failed.
        for (; registered < 5; ++registered) {
            network.registerLocalService(services[registered].first, kServiceNames[registered],
                                         services[registered].second);
        }
    } catch (...) {
        // A system that failed to construct has no destructor to take its servants back, and a
        // servant left registered would stay reachable by the receiver with nobody owning it.
        removeServices(registered + 1);
        throw;
    }
}

// Best effort, for the destructor and the constructor's rollback: it casts directly instead of
// using iceNetwork(), because a missing network means there is nothing to remove, not an error. If
// the third registration throws, registered is 2 and count is 3, so the first two services and the
// failed one are tried.
void SenderSystem::removeServices(std::size_t count)
{
    std::shared_ptr<IceNetwork> network;
    try {
        network = std::dynamic_pointer_cast<IceNetwork>(m_connection->network());
    } catch (const std::exception& error) {
        LOG_DEBUG("the connection has no network left: " << error.what());
    }
    if (!network) {
        return;
    }
    for (std::size_t i = 0; i < count && i < 5; ++i) {
        try {
            network->removeLocalService(kServiceNames[i]);
        } catch (const std::exception&) {
            // Already gone, or never made it in: the remaining removals still run.
        }
    }
}

void SenderSystem::receiverRegistered()
{
    const auto remote = iceNetwork("SenderSystem::receiverRegistered")->getRegisteredRemoteProxies();
    const auto found = remote.find("Receiver");
    if (found == remote.end()) {
        throw Utilities::Exception("SenderSystem::receiverRegistered - Receiver proxy not registered");
    }
    // The unchecked cast does not contact the receiver, so an object of the wrong type shows up at
    // the first call. Building the proxy before locking keeps the lock short, and if this throws
    // the earlier receiver stays in place.
    auto receiver = std::make_shared<ReceiverProxy>(Receiver::IReceiverIntfPrx::uncheckedCast(found->second));
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_receiver = std::move(receiver);
}

ISenderDisplayService& SenderSystem::senderDisplay()
{
    return notNull(m_display);
}
IStreamControlService& SenderSystem::streamControl()
{
    return notNull(m_streamControl);
}
ICodecService& SenderSystem::codecControl()
{
    return notNull(m_codec);
}
ILensService& SenderSystem::lensControl()
{
    return notNull(m_lens);
}
ISenderDeviceFactory& SenderSystem::deviceFactory()
{
    return notNull(m_deviceFactory);
}

// Returns a shared copy, so a caller can go on using its proxy after a later registration replaces
// it or the system is destroyed.
std::shared_ptr<IReceiverProxy> SenderSystem::receiverProxy()
{
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    return m_receiver;
}
