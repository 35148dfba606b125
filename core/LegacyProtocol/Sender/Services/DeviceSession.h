#pragma once

#include "utilities/Random/CxxRandom.h"

#include <SessionIceIntf.h>

#include <Ice/Connection.h>
#include <IceUtil/Exception.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

// Session-state half of a sender's session servant of Slice skeleton T (a descendant of
// OrvCore::SessionIceIntf): a fixed name and id, an enabled flag, and hooks for the derived
// servant. The id is a fresh Cxx::generateUUID text (lower case, as the program's other
// per-connection ids); the sender registers the servant under it.
// Threads: Ice server threads, several at once; the flag is atomic and the hooks run on the
// dispatching thread after the flag changed.
template <typename T> class DeviceSession : public T {
public:
    DeviceSession() : m_sessionId(Cxx::generateUUID()) {}

    std::string getSessionName(const Ice::Current&) override { return m_sessionName; }
    std::string getSessionId(const Ice::Current&) override { return m_sessionId; }
    void enable(const Ice::Current&) override
    {
        m_enabled = true;
        onEnabled();
    }
    void disable(const Ice::Current&) override
    {
        m_enabled = false;
        onDisable();
    }
    bool isEnabled(const Ice::Current&) override { return m_enabled; }

    const std::string& sessionId() const { return m_sessionId; }

    virtual void onEnabled() {}
    virtual void onDisable() {}
    virtual void onConnect(OrvCore::SessionIceIntfPrx) {}
    virtual void onDisconnect() {}

private:
    const std::string m_sessionId;
    const std::string m_sessionName = "SessionFactoryIce";
    std::atomic<bool> m_enabled{true};
};

// Pairing half: remembers the receiver session this servant is paired with.
// Threads: pairing requests may arrive on several Ice threads at once. Each state change and its
// hook run under one lock, so onConnect and onDisconnect reach the derived servant in the order
// the state changed, and a pairing that ends is reported once; an onDisconnect that throws leaves
// the pairing standing. A hook must not issue a pairing request to this same servant.
// Destruction: a paired servant tells its peer it is going away with a oneway
// disconnectRemoteSession that is queued, not awaited, so an unresponsive receiver cannot hold up
// the thread that drops the last handle; failures are swallowed.
template <typename T> class SenderDeviceSession : public DeviceSession<T> {
public:
    ~SenderDeviceSession() override
    {
        std::lock_guard<std::mutex> lock(m_pairingMutex);
        if (m_connected && m_peer) {
            try {
                m_peer->ice_oneway()->begin_disconnectRemoteSession(Ice::noExplicitContext);
            } catch (const std::exception&) {
                // The connection or the communicator is gone: there is nobody left to tell.
            }
        }
        m_connected = false;
        m_peer = nullptr;
    }

    // Pairs over the connection that carries the request, so calls to the receiver session
    // travel back over it. A collocated request (no connection): IceUtil::NullHandleException.
    void connectRemoteSession(const Ice::Identity& peer, const Ice::Current& current) override
    {
        if (!current.con) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        pair(OrvCore::SessionIceIntfPrx::uncheckedCast(current.con->createProxy(peer)));
    }

    void connectRemoteSessionAsProxy(const OrvCore::SessionIceIntfPrx& peer, const Ice::Current&) override
    {
        pair(peer);
    }

    void disconnectRemoteSession(const Ice::Current&) override
    {
        std::lock_guard<std::mutex> lock(m_pairingMutex);
        if (!m_connected) {
            return;
        }
        // The pairing ends only once its end has been heard: a hook that fails leaves it standing,
        // so the receiver may ask again and a farewell still goes out when the servant does.
        this->onDisconnect();
        m_connected = false;
    }

    bool isPaired() const
    {
        std::lock_guard<std::mutex> lock(m_pairingMutex);
        return m_connected;
    }

private:
    void pair(const OrvCore::SessionIceIntfPrx& peer)
    {
        std::lock_guard<std::mutex> lock(m_pairingMutex);
        m_peer = peer;
        m_connected = true;
        this->onConnect(peer);
    }

    mutable std::mutex m_pairingMutex;
    OrvCore::SessionIceIntfPrx m_peer;
    bool m_connected = false;
};
