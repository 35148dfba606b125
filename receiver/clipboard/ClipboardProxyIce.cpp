/*
 * Hosts the servant a client process talks to and holds the one client registered with it.
 * Registration goes through proven and then store, which sets the client and its connection; from
 * then on the hub's calls go out through client(), and isClientCall compares a caller with the
 * stored connection. In the other direction the client's calls are emitted as signals. One
 * recursive mutex guards this exchange. The servant and this object refer to each other, so
 * removeServant has to be called before the owner lets go.
 */
#include "receiver/clipboard/ClipboardProxyIce.h"

#include "utilities/Log/LogStream.h"

#include <IceUtil/UUID.h>

namespace OrvClipboard {

ClipboardProxyIce::ClipboardProxyIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                     const std::string& secretFolder)
    : m_communicator(communicator), m_adapter(adapter), m_identityName(IceUtil::generateUUID())
{
    // The secret exists before anyone can reach the servant.
    m_secret = std::make_unique<ClipboardProxySecret>(secretFolder, m_identityName);
    // The servant's handle to this object must not delete it should the construction fail.
    __setNoDelete(true);
    m_servant = new ClipboardProxyIceImpl(ClipboardProxyIntfPtr(this));
    Ice::Identity identity;
    identity.name = m_identityName;
    try {
        const Ice::ObjectPrx added = m_adapter->add(m_servant, identity);
        m_adapter->activate();
        // The unchecked cast makes no remote call; the type is known, as the servant was added
        // just above.
        m_proxy = ClipboardProxyIceIntfPrx::uncheckedCast(added);
        m_proxyString = m_communicator->proxyToString(m_proxy);
    } catch (...) {
        // The servant holds this object: break the cycle before the error leaves.
        m_servant->release();
        m_servant = nullptr;
        // Cleared only after the servant has let go: with the flag already off, that release could
        // bring the reference count to zero and delete an object whose constructor is still
        // running.
        __setNoDelete(false);
        throw;
    }
    __setNoDelete(false);
}

ClipboardProxyIce::~ClipboardProxyIce() = default;

// Can be called again: the second time m_servant is null and only empty members are cleared. The
// identity name is needed to remove the servant, so it is cleared after that. Afterwards the proxy
// text is empty and, with no client left, isClientCall answers false.
void ClipboardProxyIce::removeServant()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    m_proxyString.clear();
    m_proxy = nullptr;
    if (m_servant) {
        Ice::Identity identity;
        identity.name = m_identityName;
        try {
            m_adapter->remove(identity);
        } catch (const Ice::ObjectAdapterDeactivatedException&) {
        } catch (const Ice::NotRegisteredException&) {
        } catch (const Ice::CommunicatorDestroyedException&) {
        }
        m_servant->release();
        m_servant = nullptr;
    }
    m_identityName.clear();
    m_client = nullptr;
    m_clientConnection = nullptr;
}

// Throws instead of returning null, so each sender deals with a missing client in its handlers:
// update ignores it, setData and render log an error, and setFilter logs at debug level. Call it
// with m_mutex held.
ClipboardProxyIceIntfPrx ClipboardProxyIce::client() const
{
    if (!m_client) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_client;
}

void ClipboardProxyIce::update(const std::vector<std::string>& types)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    // The client proxy is one-way, so the mutex is not held while waiting for a reply.
    // NullHandleException is itself an IceUtil::Exception, so its handler has to stay first.
    try {
        client()->update(types);
    } catch (const IceUtil::NullHandleException&) {
        // No client yet: nobody to tell.
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::update - Exception: " << ex);
    }
}

void ClipboardProxyIce::setData(const ClipboardData& data)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        client()->setData(data);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::setClipboardData - Exception: " << ex);
    }
}

void ClipboardProxyIce::render(const std::string& type)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        client()->render(type);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::render - Exception: " << ex);
    }
}

void ClipboardProxyIce::setFilter(const std::string& filter)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        client()->setFilter(filter);
    } catch (const IceUtil::Exception& ex) {
        LOG_DEBUG("ClipboardProxyIce::setClipboardFormatFilterString - Exception: " << ex);
    }
}

// The connected slots run before this returns, with the mutex held, so a slow slot holds up the
// hub's sends as well. ClipboardProxy's slots only queue an operation.
void ClipboardProxyIce::doUpdate(const std::vector<std::string>& types)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        signalUpdate(types);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::doUpdate - Exception: " << ex);
    }
}

void ClipboardProxyIce::doSetData(const ClipboardData& data)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        signalSetData(data);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::doSetData - Exception: " << ex);
    }
}

void ClipboardProxyIce::doRender(const std::string& type)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        signalRender(type);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::doRender - Exception: " << ex);
    }
}

void ClipboardProxyIce::doSetFilter(const std::string& filter)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        signalSetFilter(filter);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::doSetFilter - Exception: " << ex);
    }
}

// A missing key and a wrong value are refused alike. The text argument is the log prefix naming
// the calling method.
bool ClipboardProxyIce::proven(const Ice::Context& context, const char* text)
{
    const Ice::Context::const_iterator offered = context.find(ClipboardProxySecret::kContextKey);
    if (m_secret && offered != context.end() && m_secret->matches(offered->second)) {
        return true;
    }
    // The offered text is never logged: it may be a near miss of the secret.
    LOG_ERROR(text << "refused: the client did not prove it runs as this user");
    return false;
}

// Call with m_mutex held and a non-null client, since ice_oneway is called on it. m_client is set
// before the filter is sent, because setFilter goes out through client().
void ClipboardProxyIce::store(const Ice::ObjectPrx& client, const Ice::ConnectionPtr& caller)
{
    m_client = ClipboardProxyIceIntfPrx::uncheckedCast(client->ice_oneway());
    m_clientConnection = caller;
    sendFilterString();
}

// The proof is checked before anything is stored, so a refused attempt leaves an earlier client
// registered. Neither a refusal nor an Ice error is thrown to the caller; both show only in the
// log.
void ClipboardProxyIce::doRegisterClient(const Ice::Identity& client, const Ice::ConnectionPtr& caller,
                                         const Ice::Context& context)
{
    static const char* const kText = "ClipboardProxyIce::doRegisterClient - Exception: ";
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        if (!proven(context, "ClipboardProxyIce::doRegisterClient - ")) {
            return;
        }
        // A client in another process is reached back over the connection it registered on; an
        // in-process one by its identity.
        const Ice::ObjectPrx proxy = caller ? caller->createProxy(client)
                                            : m_communicator->stringToProxy(m_communicator->identityToString(client));
        store(proxy, caller);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR(kText << ex);
    }
}

// Stores no connection, so isClientCall then accepts only calls that carry none either, as calls
// within one process do.
void ClipboardProxyIce::doRegisterClient(const Ice::ObjectPrx& client, const Ice::Context& context)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        if (!proven(context, "ClipboardProxyIce::doRegisterClient - ")) {
            return;
        }
        if (!client) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        store(client, nullptr);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxyIce::doRegisterClient - Exception:" << ex);
    }
}

// Reached from store while the registration already holds m_mutex, so the mutex has to be
// recursive. An empty filter string sends nothing.
void ClipboardProxyIce::sendFilterString()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (!m_filterString.empty()) {
        setFilter(m_filterString);
    }
}

// The m_client test matters for callers without a connection: before any registration
// m_clientConnection is null too, so a null caller would compare equal and pass as the client. The
// signal-emitting methods do not check their caller, so this has to be asked before them.
bool ClipboardProxyIce::isClientCall(const Ice::ConnectionPtr& caller)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    return m_client && caller == m_clientConnection;
}

} // namespace OrvClipboard
