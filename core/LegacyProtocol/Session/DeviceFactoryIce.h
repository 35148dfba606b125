#pragma once

#include "core/LegacyProtocol/Session/SessionIce.h"

#include <exception>
#include <string>
#include <vector>

// The paired session of a connection's device factory (I derives from DeviceFactoryIntf), with
// the device kinds it supports and the device sessions it made. Pairing pairs the factory only,
// and only once; disconnect first destroys every device session it made, in creation order, so a
// connection's channels end before its factory.
//
// The base's recursive mutex guards the lists too; the factory calls its device sessions while
// holding it, so the factory's lock is always taken before a device session's.
namespace OrvCore {

template <typename I> class DeviceFactoryIce : public SessionIce<I> {
public:
    DeviceFactoryIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter)
        : SessionIce<I>(communicator, adapter)
    {
    }

    ~DeviceFactoryIce() override
    {
        try {
            DeviceFactoryIce::disconnect();
        } catch (const std::exception& ex) {
            LOG_ERROR("DeviceFactoryIce::~DeviceFactoryIce(): " << ex.what());
        }
    }

    void connect(const std::string& peerEndpoints, const std::string& peerIdentityText,
                 const Ice::ObjectAdapterPtr& adapter, const std::string& endpoints, const std::string& adapterName,
                 const std::string& identityText) override
    {
        try {
            SessionIce<I>::connect(peerEndpoints, peerIdentityText, adapter, endpoints, adapterName, identityText);
        } catch (const std::exception& ex) {
            LOG_ERROR("DeviceFactoryIce::connect(): " << ex.what());
            throw;
        }
    }

    // Does nothing while paired: no second servant, no second pairing message.
    void connect(const SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter, const std::string& endpoints,
                 const std::string& adapterName, const std::string& identityText) override
    {
        IceUtil::RecMutex::Lock lock(this->m_mutex);
        if (this->m_connected) {
            return;
        }
        try {
            SessionIce<I>::connect(peer, adapter, endpoints, adapterName, identityText);
        } catch (const std::exception& ex) {
            LOG_ERROR("DeviceFactoryIce::connect(): " << ex.what());
            throw;
        }
    }

    void disconnect() override
    {
        {
            IceUtil::RecMutex::Lock lock(this->m_mutex);
            while (!m_deviceSessions.empty()) {
                removeDeviceSession(m_deviceSessions.front()->getSessionId());
            }
        }
        SessionIce<I>::disconnect();
    }

    // False once a device session that is paired has lost its pairing.
    bool isAlive() override
    {
        IceUtil::RecMutex::Lock lock(this->m_mutex);
        if (!this->m_alive) {
            return false;
        }
        for (const DeviceSessionIntfPtr& session : m_deviceSessions) {
            if (session->isConnected() && !session->isAlive()) {
                return false;
            }
        }
        return true;
    }

    const std::vector<DeviceSessionIntf::DeviceType>& getSupportedDeviceTypes() override
    {
        return m_supportedDeviceTypes;
    }

    void removeDeviceSession(const std::string& sessionId) override
    {
        IceUtil::RecMutex::Lock lock(this->m_mutex);
        try {
            eraseFirst(m_pairedDeviceSessions, sessionId, false);
            eraseFirst(m_deviceSessions, sessionId, true);
        } catch (...) {
            LOG_ERROR("DeviceFactoryIce::removeDeviceSession() Unhandled exception!");
            throw;
        }
    }

protected:
    // Filled by the concrete factory when it is made, unchanged afterwards.
    std::vector<DeviceSessionIntf::DeviceType> m_supportedDeviceTypes;
    // Every device session made, in creation order.
    std::vector<DeviceSessionIntfPtr> m_deviceSessions;
    // Those whose sender-side half exists.
    std::vector<DeviceSessionIntfPtr> m_pairedDeviceSessions;

private:
    static void eraseFirst(std::vector<DeviceSessionIntfPtr>& sessions, const std::string& sessionId, bool destroy)
    {
        for (auto i = sessions.begin(); i != sessions.end(); ++i) {
            if (!*i) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            if ((*i)->getSessionId() == sessionId) {
                const DeviceSessionIntfPtr session = *i;
                if (destroy) {
                    session->destroy();
                }
                sessions.erase(i);
                return;
            }
        }
    }
};

} // namespace OrvCore
