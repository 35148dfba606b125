/*
 * Reads the sender's proxies out of the receiver system's wrappers into one Proxies value, hands
 * out copies of its fields, and closes the connections beneath them. Each rebuild fills a local
 * Proxies through the init functions and throws out of read on a missing piece; only a complete
 * set reaches replace, which takes the mutex for the swap. Graceful closing starts from the
 * connection cached by the sender interface and is cut short by a forceful close when the courtesy
 * runs out. Abandoning gathers the cached connections of the whole set and closes them forcefully,
 * with no wait.
 */
#include "receiver/connection/ProxyContainer.h"

#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <algorithm>
#include <future>

namespace Receiver {

namespace {

// Turns a null pointer or proxy into an exception at the point where it is read, so that no
// half-filled set is stored. It returns a reference to its argument, often a temporary that dies
// with the full expression: copy the result into a value, never bind it to a reference.
template <typename T> const T& required(const T& value)
{
    if (!value) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return value;
}

} // namespace

ProxyContainer::ProxyContainer(std::shared_ptr<IReceiverSystem> receiverSystem,
                               std::shared_ptr<ISenderProxy> senderProxy, std::chrono::milliseconds closeCourtesy)
    : m_receiverSystem(std::move(receiverSystem)), m_senderProxy(std::move(senderProxy)), m_closeCourtesy(closeCourtesy)
{
    // Checked before read, which dereferences it at once.
    required(m_receiverSystem);
    // No lock is needed here, as no other thread can hold the object before its constructor ends.
    m_proxies = read(true);
}

ProxyContainer::~ProxyContainer()
{
    closeConnections();
}

void ProxyContainer::init()
{
    replace(read(true));
}

void ProxyContainer::initComponents()
{
    // The sender interface pair is carried over from the current set, so the receiver system is
    // not asked for its sender proxy.
    replace(read(false));
}

// Only reads again what the receiver system holds now, so its wrappers must already give the new
// proxies when this is called. m_senderProxy stays the one given at construction.
void ProxyContainer::switchToVessaUdp()
{
    replace(read(true));
}

ProxyContainer::Proxies ProxyContainer::read(bool withSenderIntf) const
{
    Proxies proxies;
    if (withSenderIntf) {
        initSenderIntf(proxies);
    } else {
        // The lock covers just these two copies. It is released before the wrappers are asked and
        // the display connection is opened, so a slow connect does not hold up the accessors, and
        // replace can lock the same non-recursive mutex afterwards.
        std::lock_guard<std::mutex> lock(m_mutex);
        proxies.senderIntf = m_proxies.senderIntf;
        proxies.senderIntfOneway = m_proxies.senderIntfOneway;
    }
    initSenderDisplay(proxies);
    initCodec(proxies);
    initStreamControl(proxies);
    initLens(proxies);
    return proxies;
}

void ProxyContainer::replace(Proxies proxies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxies = std::move(proxies);
}

void ProxyContainer::initSenderIntf(Proxies& proxies) const
{
    const std::shared_ptr<ISenderProxy> sender = required(m_receiverSystem->senderProxy());
    // An unchecked cast of a null proxy gives null, so this one check covers both a missing raw
    // proxy and the cast.
    proxies.senderIntf = required(Sender::ISenderIntfPrx::uncheckedCast(sender->rawTwowayProxy()));
    proxies.senderIntfOneway = Sender::ISenderIntfPrx::uncheckedCast(proxies.senderIntf->ice_oneway());
}

void ProxyContainer::initSenderDisplay(Proxies& proxies) const
{
    proxies.displayProxy = required(m_receiverSystem->displayProxy());
    const Ice::ObjectPrx underlying = required(proxies.displayProxy->underlyingProxy());
    proxies.displayIntfOneway = Sender::ISenderDisplayIntfPrx::uncheckedCast(underlying->ice_oneway());
    proxies.displayIntf = Sender::ISenderDisplayIntfPrx::uncheckedCast(underlying->ice_twoway());
    // Opens the connection if there is none yet and throws Ice's failure if that is impossible. As
    // this happens before replace, an unreachable sender leaves the stored set as it was.
    required(proxies.displayIntf->ice_getConnection());
}

void ProxyContainer::initCodec(Proxies& proxies) const
{
    proxies.codecProxy = required(m_receiverSystem->codecProxy());
    const Ice::ObjectPrx underlying = required(proxies.codecProxy->underlyingProxy());
    proxies.codecIntfOneway = OrvCodec::ICodecIntfPrx::uncheckedCast(underlying->ice_oneway());
    proxies.codecIntf = OrvCodec::ICodecIntfPrx::uncheckedCast(underlying->ice_twoway());
}

void ProxyContainer::initStreamControl(Proxies& proxies) const
{
    proxies.streamControlProxy = required(m_receiverSystem->streamControlProxy());
    const Ice::ObjectPrx underlying = required(proxies.streamControlProxy->underlyingProxy());
    proxies.streamControl = MediaStream::IStreamControlPrx::uncheckedCast(underlying->ice_twoway());
}

void ProxyContainer::initLens(Proxies& proxies) const
{
    proxies.lensProxy = required(m_receiverSystem->lensProxy());
    const Ice::ObjectPrx underlying = required(proxies.lensProxy->underlyingProxy());
    proxies.lens = Sender::IIceSenderLensPrx::uncheckedCast(underlying->ice_twoway());
}

void ProxyContainer::closeConnections() const
{
    // A question asked without waiting may still be out when the last holder lets the set go; a
    // graceful close with no bound would wait for it as long as its time-out.
    closeConnectionsWithin(m_closeCourtesy);
}

void ProxyContainer::abandonConnections() const
{
    for (const Ice::ConnectionPtr& connection : cachedConnections()) {
        closeConnection(connection, Ice::ConnectionCloseForcefully);
    }
}

std::vector<Ice::ConnectionPtr> ProxyContainer::cachedConnections() const
{
    // A proxy forgets its connection when a call on it fails (an invocation time-out), while the
    // others, the wrappers' own among them, go on using that connection: each one is asked.
    std::vector<Ice::ObjectPrx> proxies;
    {
        // The wrappers' underlyingProxy runs under this lock, so it must not call back into an
        // accessor of this container: the mutex is not recursive and the thread would deadlock.
        // The connections themselves are looked up after the lock is gone.
        std::lock_guard<std::mutex> lock(m_mutex);
        const Proxies& held = m_proxies;
        proxies = {held.senderIntf,
                   held.senderIntfOneway,
                   held.displayIntf,
                   held.displayIntfOneway,
                   held.codecIntf,
                   held.codecIntfOneway,
                   held.lens,
                   held.streamControl,
                   held.displayProxy ? held.displayProxy->underlyingProxy() : nullptr,
                   held.codecProxy ? held.codecProxy->underlyingProxy() : nullptr,
                   held.lensProxy ? held.lensProxy->underlyingProxy() : nullptr,
                   held.streamControlProxy ? held.streamControlProxy->underlyingProxy() : nullptr};
    }
    if (m_senderProxy) {
        proxies.push_back(m_senderProxy->rawTwowayProxy());
    }
    std::vector<Ice::ConnectionPtr> connections;
    for (const Ice::ObjectPrx& proxy : proxies) {
        if (!proxy) {
            continue;
        }
        const Ice::ConnectionPtr connection = proxy->ice_getCachedConnection();
        // Proxies that share a connection add it once: thirteen proxies over a single connection
        // give a list of one, and the forceful close is called once.
        if (connection && std::find(connections.begin(), connections.end(), connection) == connections.end()) {
            connections.push_back(connection);
        }
    }
    return connections;
}

// With the default courtesy of 400 ms and a call that stays unanswered, the graceful close is
// still waiting at 400 ms, the forceful close ends the connection, and the waiting task then
// returns. If the calls end after 50 ms, the function returns then and no forceful close is made.
void ProxyContainer::closeConnectionsWithin(std::chrono::milliseconds courtesy) const
{
    const Ice::ConnectionPtr connection = cachedSenderConnection();
    if (!connection) {
        return;
    }
    // Ice's graceful close waits for the outstanding calls without a limit of its own; a forceful
    // close ends that wait.
    auto graceful = std::async(std::launch::async,
                               [connection] { closeConnection(connection, Ice::ConnectionCloseGracefullyWithWait); });
    // The task is launched with the async policy, so it is never reported as deferred: not ready
    // means that the courtesy has run out.
    if (graceful.wait_for(courtesy) != std::future_status::ready) {
        LOG_DEBUG("the sender has not ended its outstanding calls within " << courtesy.count()
                                                                           << " ms; its connection is closed at once");
        closeConnection(connection, Ice::ConnectionCloseForcefully);
    }
    // Waits for the task to finish, which the forceful close makes possible; it must therefore
    // come after that close. The future of std::async would block in its destructor anyway.
    graceful.get();
}

// Looks only at a connection the proxy already has and does not open one, so closing never dials
// the sender. A null sender interface ends in the catch below and gives null, which the caller
// takes as nothing to close.
Ice::ConnectionPtr ProxyContainer::cachedSenderConnection() const
{
    try {
        return required(senderIntf())->ice_getCachedConnection();
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR(e.what());
        return nullptr;
    }
}

// Failures are logged and dropped here, so one failed close does not keep abandonConnections from
// the remaining connections, and the future in closeConnectionsWithin carries no exception from
// the close.
void ProxyContainer::closeConnection(const Ice::ConnectionPtr& connection, Ice::ConnectionClose mode)
{
    try {
        connection->close(mode);
    } catch (const std::exception& e) {
        // Closing runs in the destructor, which must not throw.
        LOG_WARN("closing the sender connection failed: " << e.what());
    }
}

// The second argument names both the accessor and the member of Proxies, so the two must be
// spelled alike. The returned copy is made before the lock is released, and it stays usable after
// a later replace.
#define TELVANE_PROXY_ACCESSOR(Type, field)                                                                            \
    Type ProxyContainer::field() const                                                                                 \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(m_mutex);                                                                     \
        return m_proxies.field;                                                                                        \
    }

TELVANE_PROXY_ACCESSOR(std::shared_ptr<ICodecProxy>, codecProxy)
TELVANE_PROXY_ACCESSOR(std::shared_ptr<ILensProxy>, lensProxy)
TELVANE_PROXY_ACCESSOR(std::shared_ptr<ISenderDisplayProxy>, displayProxy)
TELVANE_PROXY_ACCESSOR(std::shared_ptr<IStreamControlProxy>, streamControlProxy)
TELVANE_PROXY_ACCESSOR(Sender::ISenderIntfPrx, senderIntf)
TELVANE_PROXY_ACCESSOR(Sender::ISenderIntfPrx, senderIntfOneway)
TELVANE_PROXY_ACCESSOR(Sender::ISenderDisplayIntfPrx, displayIntf)
TELVANE_PROXY_ACCESSOR(Sender::ISenderDisplayIntfPrx, displayIntfOneway)
TELVANE_PROXY_ACCESSOR(OrvCodec::ICodecIntfPrx, codecIntfOneway)
TELVANE_PROXY_ACCESSOR(OrvCodec::ICodecIntfPrx, codecIntf)
TELVANE_PROXY_ACCESSOR(Sender::IIceSenderLensPrx, lens)
TELVANE_PROXY_ACCESSOR(MediaStream::IStreamControlPrx, streamControl)

#undef TELVANE_PROXY_ACCESSOR

std::shared_ptr<ISenderProxy> ProxyContainer::senderProxy() const
{
    // This pointer and the receiver system's are const members set at construction, so they are
    // read without the lock.
    return m_senderProxy;
}

std::shared_ptr<IReceiverSystem> ProxyContainer::receiverSystem() const
{
    return m_receiverSystem;
}

} // namespace Receiver
