#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include "utilities/CMutex/CSignal.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>
#include <IceUtil/RecMutex.h>
#include <IceUtil/Thread.h>
#include <IceUtil/UUID.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The paired session, implemented once for every channel. One end creates its servant (on an
// adapter of its own, a given adapter or the adapter of a connection), pairs with the peer by
// registering that servant on the peer's connection and sending its identity one-way
// (connectRemoteSession), and ends the pairing with disconnect, which the peer hears as
// disconnectRemoteSession; an adapter the session created is then deactivated on a detached
// thread.
//
// A pairing request is accepted only over the connection the session belongs to: the one its
// servant was created on, or else the one its first accepted pairing came over. A request while
// paired is refused, as is one over any other connection; the servant answers both with
// OrvCore::SessionConnectException. A peer that pairs by proxy is called back over the connection
// of its request, never at an address it names.
//
// Threads: the owner's threads and Ice dispatch threads. m_mutex (recursive) guards every member;
// remote calls made while holding it are one-way, and the one two-way question
// (getRemoteSessionId) is asked after releasing it, so a peer that calls back while answering
// cannot deadlock a dispatch thread. The disconnect callback runs on the dispatch thread after
// the lock is released, exactly once per pairing the peer ends.
namespace OrvCore {

template <typename I> class SessionIce : public I {
public:
    struct FacetRegistration {
        Ice::ObjectPtr servant;
        std::string facet;
    };

    SessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter)
        : m_sessionId(IceUtil::generateUUID()), m_communicator(communicator), m_adapter(adapter)
    {
    }

    ~SessionIce() override
    {
        SessionIce::disconnect();
        SessionIce::removeServant();
        SessionIce::removeAdapter();
    }

    SessionIce(const SessionIce&) = delete;
    SessionIce& operator=(const SessionIce&) = delete;

    // Pairs with the peer at peerIdentityText:peerEndpoints; see the proxy form.
    virtual void connect(const std::string& peerEndpoints, const std::string& peerIdentityText,
                         const Ice::ObjectAdapterPtr& adapter, const std::string& endpoints,
                         const std::string& adapterName, const std::string& identityText)
    {
        SessionIceIntfPrx peer;
        {
            IceUtil::RecMutex::Lock lock(m_mutex);
            try {
                m_remoteEndpoints = peerEndpoints;
                m_remoteIdentityText = peerIdentityText;
                if (!m_communicator) {
                    throw IceUtil::NullHandleException(__FILE__, __LINE__);
                }
                const Ice::ObjectPrx base = m_communicator->stringToProxy(peerIdentityText + ":" + peerEndpoints);
                if (!base) {
                    throw IceUtil::NullHandleException(__FILE__, __LINE__);
                }
                peer = SessionIceIntfPrx::uncheckedCast(base->ice_oneway()->ice_timeout(m_timeout));
            } catch (const IceUtil::Exception& ex) {
                LOG_DEBUG("SessionIce<T>::connect(): " << ex);
                throw;
            }
        }
        connect(peer, adapter, endpoints, adapterName, identityText);
    }

    // Pairs as the initiator: registers the servant on the peer's connection under a fresh UUID
    // (identityText is replaced) and sends the peer that identity one-way. Pairing again replaces
    // the proxies.
    virtual void connect(const SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter,
                         const std::string& endpoints, const std::string& adapterName, const std::string& identityText)
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            if (adapter != m_adapter) {
                m_adapter = adapter;
            }
            m_endpoints = endpoints;
            m_adapterName = adapterName;
            m_identityText = identityText;
            if (!peer) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            setRemoteProxies(SessionIceIntfPrx::uncheckedCast(peer->ice_oneway()->ice_timeout(m_timeout)));
            const Ice::ConnectionPtr connection = m_onewayRemotePrx->ice_getConnection();
            if (!connection) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            logConnection(connection);
            createServant(connection, m_adapterName, IceUtil::generateUUID());
            m_onewayRemotePrx->connectRemoteSession(m_identity);
            m_peerAddress = connection->toString();
            m_connected = true;
            m_alive = true;
        } catch (const IceUtil::Exception& ex) {
            LOG_DEBUG("SessionIce<T>::connect(): " << ex);
            throw;
        }
    }

    void connectRemoteSession(const Ice::Identity& peer, const Ice::Current& current) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            if (!current.con) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            admitPairing(current.con);
            setRemoteProxies(SessionIceIntfPrx::uncheckedCast(current.con->createProxy(peer)->ice_oneway()));
            acceptPairing(current.con);
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::connectRemoteSession(): " << ex);
            throw;
        }
        m_remoteSessionConnected();
    }

    void connectRemoteSessionAsProxy(const SessionIceIntfPrx& peer, const Ice::Current& current) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            if (!peer || !current.con) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            admitPairing(current.con);
            // The proxy's identity and facet are taken, its endpoints are not: a peer must not
            // send this end's calls to an address of its choosing.
            const Ice::ObjectPrx back =
                current.con->createProxy(peer->ice_getIdentity())->ice_facet(peer->ice_getFacet());
            setRemoteProxies(SessionIceIntfPrx::uncheckedCast(back->ice_oneway()));
            acceptPairing(current.con);
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::connectRemoteSessionAsProxy(): " << ex);
            throw;
        }
        m_remoteSessionConnected();
    }

    std::string getSessionId() override { return locked(m_sessionId); }
    std::string getSessionName() override { return locked(m_sessionName); }
    std::string getSessionDescription() override { return locked(m_sessionDescription); }
    std::string getPeerAddress() override { return locked(m_peerAddress); }

    std::string getRemoteSessionId() override
    {
        SessionIceIntfPrx peer;
        {
            IceUtil::RecMutex::Lock lock(m_mutex);
            if (!m_connected) {
                return "Not Connected";
            }
            peer = m_twowayRemotePrx;
        }
        try {
            if (!peer) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            return peer->getSessionId();
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::getRemoteSessionId(): " << ex);
            throw;
        }
    }

    // Tells the peer (one-way), then withdraws the servant and deactivates an owned adapter.
    // Nothing happens while unpaired.
    void disconnect() override
    {
        {
            IceUtil::RecMutex::Lock lock(m_mutex);
            if (!m_connected) {
                return;
            }
            LOG_DEBUG("SessionIce<T>::disconnect: " << m_sessionName);
            try {
                m_connected = false;
                m_alive = false;
                m_peerAddress = "disconnected";
                if (!m_onewayRemotePrx) {
                    throw IceUtil::NullHandleException(__FILE__, __LINE__);
                }
                m_onewayRemotePrx->begin_disconnectRemoteSession();
            } catch (const IceUtil::Exception& ex) {
                LOG_ERROR("SessionIce<T>::disconnect(): " << ex << " disconnecting and closing connection!");
            }
        }
        removeServant();
        removeAdapter();
    }

    // The peer's end of the pairing; servant and adapter stay for the owner to decide.
    void disconnectRemoteSession() override
    {
        std::function<void()> callback;
        {
            IceUtil::RecMutex::Lock lock(m_mutex);
            if (!m_connected) {
                return;
            }
            m_connected = false;
            m_alive = false;
            m_peerAddress = "disconnected";
            callback = std::move(m_disconnectCallback);
            m_disconnectCallback = nullptr;
        }
        if (callback) {
            callback();
        }
    }

    void setDisconnectCallback(std::function<void()> callback) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        m_disconnectCallback = std::move(callback);
    }

    bool isConnected() override { return locked(m_connected); }
    bool isAlive() override { return locked(m_alive); }
    bool isError() override { return locked(m_error); }
    Ice::Int getErrorId() override { return locked(m_errorId); }
    bool isEnabled() override { return locked(m_enabled); }

    void setTimeout(Ice::Int timeout) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        m_timeout = timeout;
    }
    Ice::Int getTimeout() override { return locked(m_timeout); }

    SessionIceIntfPrx createServant(const std::string& endpoints, const std::string& adapterName,
                                    const std::string& identityText) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            storeNames(endpoints, adapterName, identityText);
            if (!m_adapter) {
                const Ice::PropertiesPtr properties = m_communicator->getProperties();
                properties->setProperty(m_adapterName + ".ThreadPool.Size", "1");
                // Ice reads "-t -1" as a missing value followed by an option; no time-out is
                // spelt "infinite".
                std::ostringstream withTimeout;
                withTimeout << m_endpoints << " -t ";
                if (m_timeout < 0) {
                    withTimeout << "infinite";
                } else {
                    withTimeout << m_timeout;
                }
                properties->setProperty(m_adapterName + ".Endpoints", withTimeout.str());
                createOwnedAdapter();
            }
            return registerServant();
        } catch (const IceUtil::Exception& ex) {
            failCreate(ex);
            throw;
        }
    }

    SessionIceIntfPrx createServant(const Ice::ObjectAdapterPtr& adapter, const std::string& endpoints,
                                    const std::string& adapterName, const std::string& identityText) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            m_adapter = adapter;
            storeNames(endpoints, adapterName, identityText);
            return registerServant();
        } catch (const IceUtil::Exception& ex) {
            failCreate(ex);
            throw;
        }
    }

    SessionIceIntfPrx createServant(const Ice::ConnectionPtr& connection, const std::string& adapterName,
                                    const std::string& identityText) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            m_adapterName = adapterName;
            m_identityText = identityText;
            m_identity = Ice::stringToIdentity(m_identityText);
            if (!connection) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            if (!m_adapter) {
                m_communicator->getProperties()->setProperty(m_adapterName + ".ThreadPool.Size", "1");
                createOwnedAdapter();
            }
            connection->setAdapter(m_adapter);
            m_connection = connection;
            return registerServant();
        } catch (const IceUtil::Exception& ex) {
            failCreate(ex);
            throw;
        }
    }

    // Withdraws the servant and its facets and releases it (which breaks the servant's hold on
    // this session).
    void removeServant() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            if (m_onewayLocalPrx) {
                m_onewayLocalPrx = nullptr;
                m_twowayLocalPrx = nullptr;
                m_batchLocalPrx = nullptr;
                m_connected = false;
                m_alive = false;
                if (!m_adapter) {
                    throw IceUtil::NullHandleException(__FILE__, __LINE__);
                }
                m_adapter->removeAllFacets(m_identity);
            }
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::removeServant(): " << ex);
        }
        m_facets.clear();
        m_servant = nullptr;
    }

    // Deactivates an adapter this session created, on a detached thread; one from outside stays.
    virtual void removeAdapter()
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            if (m_ownsAdapter && m_adapter) {
                IceUtil::ThreadPtr thread = new AdapterDeactivationThread(m_adapter);
                thread->start().detach();
                m_adapter = nullptr;
                m_ownsAdapter = false;
            }
            m_connected = false;
            m_alive = false;
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::removeAdaper(): " << ex);
        }
    }

    void enable() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (m_enabled || !m_connected || !m_alive) {
            return;
        }
        try {
            m_enabled = true;
            m_onewayRemotePrx->enable();
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::enable(): " << ex);
            m_alive = false;
            throw;
        }
    }

    void disable() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (!m_enabled || !m_connected || !m_alive) {
            return;
        }
        try {
            m_enabled = false;
            m_onewayRemotePrx->disable();
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIce<T>::disable(): " << ex);
            m_alive = false;
            throw;
        }
    }

    // True only over a TLS connection.
    bool isSecure() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            if (!m_onewayRemotePrx) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            const Ice::ConnectionPtr connection = m_onewayRemotePrx->ice_getConnection();
            if (!connection) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            return connection->type() == "ssl";
        } catch (const IceUtil::Exception& ex) {
            LOG_DEBUG("SessionIce<T>::isSecure " << ex);
            return false;
        }
    }

    void destroy() override
    {
        disconnect();
        removeServant();
    }

    // The connection the peer is reached over, as it is now (none is opened); null while unpaired.
    // It outlives the pairing: an owner that ends a session with a sender that stopped answering
    // closes it, which the calls still outstanding on it would otherwise hold open.
    Ice::ConnectionPtr peerConnection()
    {
        const SessionIceIntfPrx peer = locked(m_onewayRemotePrx);
        return peer ? peer->ice_getCachedConnection() : Ice::ConnectionPtr();
    }

    Ice::ObjectPtr getLocalObject() override { return locked(m_servant); }

    void registerFacet(const Ice::ObjectPtr& servant, const std::string& facet) override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        m_facets.push_back(FacetRegistration{servant, facet});
    }

    std::map<std::string, Ice::ObjectPtr> getFacets() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        std::map<std::string, Ice::ObjectPtr> facets;
        for (const FacetRegistration& registration : m_facets) {
            facets[registration.facet] = registration.servant;
        }
        return facets;
    }

    // Emitted on the dispatch thread, with m_mutex held, each time a peer pairs.
    OrvUtils::CSignal<> m_remoteSessionConnected;

protected:
    // Deactivates one adapter and waits for it, away from the caller's thread.
    class AdapterDeactivationThread : public IceUtil::Thread {
    public:
        explicit AdapterDeactivationThread(Ice::ObjectAdapterPtr adapter) : m_adapter(std::move(adapter)) {}
        void run() override
        {
            try {
                if (!m_adapter) {
                    throw IceUtil::NullHandleException(__FILE__, __LINE__);
                }
                m_adapter->deactivate();
                m_adapter->waitForDeactivate();
            } catch (const IceUtil::Exception& ex) {
                LOG_DEBUG("AdapterDeactivationThread: " << ex);
            }
        }

    private:
        Ice::ObjectAdapterPtr m_adapter;
    };

    template <typename T> T locked(const T& member)
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        return member;
    }

    void addFacets()
    {
        for (const FacetRegistration& registration : m_facets) {
            m_adapter->addFacet(registration.servant, m_identity, registration.facet);
        }
    }

    IceUtil::RecMutex m_mutex;
    std::string m_sessionId;
    std::string m_sessionName = "Unknown";
    std::string m_sessionDescription;
    std::string m_peerAddress = "disconnected";
    bool m_enabled = true;
    bool m_connected = false;
    bool m_alive = false;
    bool m_error = false;
    Ice::Int m_errorId = 0;
    Ice::Int m_timeout = -1;
    bool m_ownsAdapter = false;
    std::function<void()> m_disconnectCallback;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    std::string m_adapterName;
    std::string m_endpoints;
    Ice::ObjectPtr m_servant;
    std::vector<FacetRegistration> m_facets;
    std::string m_identityText;
    Ice::Identity m_identity;
    SessionIceIntfPrx m_onewayLocalPrx;
    SessionIceIntfPrx m_twowayLocalPrx;
    SessionIceIntfPrx m_batchLocalPrx;
    std::string m_remoteIdentityText;
    std::string m_remoteEndpoints;
    SessionIceIntfPrx m_onewayRemotePrx;
    SessionIceIntfPrx m_twowayRemotePrx;
    SessionIceIntfPrx m_batchRemotePrx;
    // The connection this session belongs to; pairing requests over any other are refused.
    Ice::ConnectionPtr m_connection;

private:
    void setRemoteProxies(const SessionIceIntfPrx& oneway)
    {
        m_onewayRemotePrx = oneway;
        m_twowayRemotePrx = SessionIceIntfPrx::uncheckedCast(oneway->ice_twoway());
        m_batchRemotePrx = SessionIceIntfPrx::uncheckedCast(oneway->ice_batchOneway());
    }

    void logConnection(const Ice::ConnectionPtr& connection)
    {
        const Ice::ConnectionInfoPtr info = connection->getInfo();
        const Ice::IPConnectionInfoPtr ip = Ice::IPConnectionInfoPtr::dynamicCast(info);
        const std::string adapter = m_adapter ? m_adapter->getName() : std::string();
        if (ip) {
            LOG_DEBUG("SessionIce<T>::connect: " << m_sessionName << " port: " << ip->localPort
                                                 << " adapter: " << adapter);
        } else {
            LOG_DEBUG("SessionIce<T>::connect: " << m_sessionName << " adapter: " << adapter);
        }
    }

    // Refuses a pairing request while paired or over another connection than the session's.
    void admitPairing(const Ice::ConnectionPtr& connection)
    {
        const char* reason = nullptr;
        if (m_connected) {
            reason = "the session is already paired";
        } else if (m_connection && m_connection != connection) {
            reason = "the request came over another connection than the session's";
        }
        if (reason != nullptr) {
            LOG_ERROR("pairing of " << m_sessionName << " refused over " << connection->toString() << ": " << reason);
            throw SessionConnectException();
        }
    }

    void acceptPairing(const Ice::ConnectionPtr& connection)
    {
        const Ice::ConnectionPtr peerConnection = m_onewayRemotePrx->ice_getConnection();
        if (!peerConnection) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        m_connection = connection;
        m_peerAddress = peerConnection->toString();
        m_connected = true;
        m_alive = true;
    }

    void storeNames(const std::string& endpoints, const std::string& adapterName, const std::string& identityText)
    {
        m_endpoints = endpoints;
        m_adapterName = adapterName;
        m_identityText = identityText;
        m_identity = Ice::stringToIdentity(m_identityText);
    }

    void createOwnedAdapter()
    {
        m_adapter = m_communicator->createObjectAdapter(m_adapterName);
        m_ownsAdapter = true;
        m_adapter->activate();
    }

    SessionIceIntfPrx registerServant()
    {
        m_adapter->add(m_servant, m_identity);
        // The local proxies come before the facets: a facet the adapter refuses then still finds
        // the servant registered, and removeServant withdraws it.
        m_onewayLocalPrx =
            SessionIceIntfPrx::uncheckedCast(m_adapter->createProxy(m_identity)->ice_timeout(m_timeout)->ice_oneway());
        m_twowayLocalPrx = SessionIceIntfPrx::uncheckedCast(m_onewayLocalPrx->ice_twoway());
        m_batchLocalPrx = SessionIceIntfPrx::uncheckedCast(m_onewayLocalPrx->ice_batchOneway());
        addFacets();
        return m_onewayLocalPrx;
    }

    void failCreate(const IceUtil::Exception& ex)
    {
        LOG_ERROR("SessionIce<T>::createServant(): " << ex);
        removeServant();
        removeAdapter();
    }
};

} // namespace OrvCore
