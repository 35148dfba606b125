/*
 * Wraps the sender's main interface in a oneway and a twoway proxy and passes every proxy the
 * sender returns through configurePrx, which pins it to the dialled host and port over TLS.
 * Operations take a copy through oneway() or twoway(), which throw once the proxies are cleared,
 * and make the remote call outside the lock. Closing clears the pair before it closes the
 * connection; switchToVessa fetches a new interface, closes the old one and installs the new one.
 * Where both mutexes are needed, m_lifecycleMutex is taken before m_mutex.
 */
#include "receiver/connection/SenderProxy.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Network/IceHostText.h"
#include "utilities/Network/IceProxyBuilder.h"

#include <Ice/Communicator.h>
#include <Ice/Endpoint.h>
#include <Ice/LocalException.h>

#include <climits>
#include <exception>
#include <functional>

namespace {

// Ice takes time-outs as int; anything beyond means "as long as possible", not a negative value.
int iceTimeout(std::uint32_t milliseconds)
{
    // 5000 stays 5000, while 4294967295 becomes 2147483647; a bare cast would typically make it
    // -1, which Ice reads as no time-out at all.
    return milliseconds > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(milliseconds);
}

// The IP layer of an endpoint's information, beneath TLS where there is one; null for endpoints
// that have none (an unknown protocol).
Ice::IPEndpointInfoPtr ipInfo(const Ice::EndpointPtr& endpoint)
{
    // A TLS endpoint's own information is not IP information; the host and port sit one or more
    // steps down the underlying chain, which ends in null.
    for (Ice::EndpointInfoPtr info = endpoint->getInfo(); info; info = info->underlying) {
        if (const Ice::IPEndpointInfoPtr ip = Ice::IPEndpointInfoPtr::dynamicCast(info)) {
            return ip;
        }
    }
    return nullptr;
}

// Returns the first text of the answer, or an empty one when the list is empty or the call fails.
// The call comes in as a function so that twoway() also runs inside the try: on a closed proxy its
// NullHandleException gives an empty text too.
std::string firstOrNothing(const char* operation, const std::function<LegacyProtocol::WireStrings()>& fetch)
{
    try {
        const LegacyProtocol::WireStrings texts = fetch();
        return texts.empty() ? std::string() : texts.front();
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(operation << " answered nothing: " << e.what());
        return std::string();
    }
}

} // namespace

SenderProxy::SenderProxy(const Sender::ISenderIntfPrx& proxy, std::string host, unsigned int port,
                         std::uint32_t timeout)
    : m_host(std::move(host)), m_port(port), m_timeout(timeout)
{
    // configurePrx reads m_host, m_port and m_timeout, so they must be initialised before this
    // call.
    initializeProxies(proxy);
}

SenderProxy::~SenderProxy()
{
    try {
        close(false);
    } catch (...) {
        // Already closed, or the connection went while closing: nothing is left to release.
    }
}

bool SenderProxy::isOnVessa() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vessaUdp;
}

Sender::ISenderIntfPrx SenderProxy::twoway() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_twowayPrx) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_twowayPrx;
}

Sender::ISenderIntfPrx SenderProxy::oneway() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_onewayPrx) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_onewayPrx;
}

void SenderProxy::initializeProxies(const Sender::ISenderIntfPrx& proxy)
{
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // Only the oneway copy is configured; the twoway one is derived from it and so has the same
    // endpoints and time-outs. Both are built before the lock is taken, so a refused proxy throws
    // with the stored pair untouched.
    const auto oneway = Sender::ISenderIntfPrx::uncheckedCast(configurePrx(proxy->ice_oneway()));
    const auto twoway = Sender::ISenderIntfPrx::uncheckedCast(oneway->ice_twoway());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onewayPrx = oneway;
    m_twowayPrx = twoway;
}

Ice::ObjectPrx SenderProxy::configurePrx(const Ice::ObjectPrx& objectProxy) const
{
    if (!objectProxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const Ice::ObjectPrx rewritten = Utilities::IceProxyBuilder::replaceHostAndPort(objectProxy, m_host, m_port);
    if (!rewritten) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    Ice::EndpointSeq kept;
    for (const Ice::EndpointPtr& endpoint : rewritten->ice_getEndpoints()) {
        const Ice::IPEndpointInfoPtr ip = ipInfo(endpoint);
        // Tested first, so a plain endpoint is refused even when it names the dialled host and
        // port.
        if (!endpoint->getInfo()->secure()) {
            LOG_WARN("refused plain endpoint '" << endpoint->toString() << "' of sender proxy "
                                                << objectProxy->ice_toString());
        } else if (!ip || !Utilities::sameHost(ip->host, m_host) || ip->port != static_cast<int>(m_port)) {
            // A sender text without a host option keeps none after the rewrite, and would reach
            // whatever Ice takes as the default host.
            LOG_WARN("refused endpoint '" << endpoint->toString() << "' of sender proxy " << objectProxy->ice_toString()
                                          << ": it does not name the dialled " << m_host << ":" << m_port);
        } else {
            kept.push_back(endpoint);
        }
    }
    // A proxy with one plain and one TLS endpoint goes on with the TLS one; a proxy with only the
    // plain one, or with none, ends here.
    if (kept.empty()) {
        LOG_WARN("refused sender proxy " << objectProxy->ice_toString() << ": no secure endpoint at the dialled "
                                         << m_host << ":" << m_port);
        throw Ice::NoEndpointException(__FILE__, __LINE__, objectProxy->ice_toString());
    }
    // The endpoint time-out bounds only I/O under way; a sender that stops answering (a stopped
    // process keeps its sockets open) is given up on by the invocation time-out alone, which every
    // copy made from this proxy (oneway, twoway, narrowed) keeps.
    const int timeout = iceTimeout(m_timeout);
    return rewritten->ice_endpoints(kept)->ice_secure(true)->ice_timeout(timeout)->ice_invocationTimeout(timeout);
}

void SenderProxy::sync()
{
    twoway()->sync();
}

void SenderProxy::ping()
{
    // Must be twoway: a oneway ping would return without an answer and prove nothing about the
    // sender.
    twoway()->ice_ping();
}

// A second close throws NullHandleException, because the first one cleared the proxies.
void SenderProxy::close(bool forceful)
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    closeProxies(forceful);
}

// The caller must hold m_lifecycleMutex. It is separate from close because switchToVessa already
// holds that mutex, which is not recursive, so calling close there would deadlock.
void SenderProxy::closeProxies(bool forceful)
{
    LOG_DEBUG("Closing sender proxy connection");
    Sender::ISenderIntfPrx closing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_twowayPrx) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        closing = m_twowayPrx;
        // Cleared before the connection is closed, so new operations fail at once instead of
        // starting on a connection that is going away.
        m_onewayPrx = nullptr;
        m_twowayPrx = nullptr;
    }
    // The cached connection only: closing must never open one.
    if (const Ice::ConnectionPtr connection = closing->ice_getCachedConnection()) {
        // A graceful close waits for calls still under way, so it runs after m_mutex is released;
        // a forceful one makes them fail.
        connection->close(forceful ? Ice::ConnectionCloseForcefully : Ice::ConnectionCloseGracefullyWithWait);
    }
}

void SenderProxy::connectionComplete()
{
    // Sent oneway: it returns without a reply, so an error on the sender's side does not show
    // here.
    oneway()->connectionComplete();
}

void SenderProxy::setSyncTimeout(unsigned int milliseconds)
{
    // Clamped like the proxy time-outs. As it is sent oneway, only getSyncTimeout shows what the
    // sender holds.
    oneway()->setSyncTimeout(iceTimeout(milliseconds));
}

std::string SenderProxy::getTransportCapabilities()
{
    return twoway()->getTransportCapabilities();
}

int SenderProxy::getSyncTimeout()
{
    return twoway()->getSyncTimeout();
}

// Like the getters below, throws NullHandleException if the sender returns a null proxy, rather
// than passing the null on.
Ice::ObjectPrx SenderProxy::getSenderDisplay()
{
    return configurePrx(twoway()->getDisplayIntf());
}

Ice::ObjectPrx SenderProxy::getLens()
{
    return configurePrx(twoway()->getLens());
}

Ice::ObjectPrx SenderProxy::getCodecIntf()
{
    return configurePrx(twoway()->getCodecIntf());
}

Ice::ObjectPrx SenderProxy::getStreamControl()
{
    // Each call sends a new create request and nothing is cached here, so a caller that needs the
    // same object again should keep the returned proxy.
    return configurePrx(twoway()->createStreamControl());
}

Ice::ObjectPrx SenderProxy::getSenderDeviceFactory()
{
    return configurePrx(twoway()->getSenderDeviceFactory());
}

ISenderProxy::ServiceMap SenderProxy::services()
{
    ServiceMap services;
    // A failure of this request itself reaches the caller; only failures of single entries are
    // caught in the loop, null proxies among them.
    for (const auto& entry : twoway()->getServices()) {
        try {
            services[entry.first] = configurePrx(entry.second);
        } catch (const std::exception& e) {
            // Ice's refusals and the proxy text's own bound (Utilities::Exception) alike: one bad
            // entry costs that entry, not the dictionary.
            LOG_WARN("left out service '" << entry.first << "': " << e.what());
        }
    }
    return services;
}

// Unlike twoway(), returns null after a close instead of throwing, so the caller has to check.
Ice::ObjectPrx SenderProxy::rawTwowayProxy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_twowayPrx;
}

void SenderProxy::registerReceiver(const Ice::Identity& identity)
{
    bool vessa = false;
    Sender::ISenderIntfPrx proxy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_twowayPrx) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        vessa = m_vessaUdp;
        proxy = m_twowayPrx;
    }
    if (vessa) {
        proxy->registerReceiverForVessaUdp(identity);
    } else {
        proxy->registerReceiver(identity);
    }
}

Ice::ConnectionPtr SenderProxy::connection()
{
    // Opens a connection if none exists, unlike closeProxies, which looks only at the cached one.
    return twoway()->ice_getConnection();
}

std::string SenderProxy::getVordaVersion()
{
    return firstOrNothing("getVordaVersion", [this] { return twoway()->getVordaVersion(); });
}

std::string SenderProxy::getVordaOs()
{
    return firstOrNothing("getVordaOS", [this] { return twoway()->getVordaOS(); });
}

std::string SenderProxy::getVordaArch()
{
    // The answer is a single text, not a list, so firstOrNothing does not fit; failures are
    // handled the same way.
    try {
        return twoway()->getVordaArch();
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG("getVordaArch answered nothing: " << e.what());
        return std::string();
    }
}

std::string SenderProxy::getVordaModel()
{
    return firstOrNothing("getVordaModel", [this] { return twoway()->getVordaModel(); });
}

Ice::CommunicatorPtr SenderProxy::communicator()
{
    // Reached through the twoway proxy, so it throws after a close; whoever needs the communicator
    // later must fetch it before.
    return twoway()->ice_getCommunicator();
}

void SenderProxy::switchToVessa()
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    // Asked over the old connection, so it has to come before the close.
    const Sender::ISenderIntfPrx vessa = twoway()->getVessaSenderIntf();
    // From here until the new pair is stored, operations on other threads fail with
    // NullHandleException.
    closeProxies(false);
    initializeProxies(vessa);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set only after the new proxies are accepted; from then on registerReceiver uses the other
    // registration call. Nothing resets it, so isOnVessa still answers true after a close.
    m_vessaUdp = true;
}
