#pragma once

#include "core/LegacyProtocol/Session/DeviceFactoryIce.h"
#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "core/LegacyProtocol/Session/SessionIceImpl.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The smallest concrete sessions over the framework, as the channels build theirs: a device
// session and a device factory, each with its servant made right after itself. Tests reach the
// protected state through them.
namespace SenderSimulator {

class TestDeviceSession : public OrvCore::DeviceSessionIce<OrvCore::DeviceSessionIntf> {
public:
    // destroyLog, when given, receives the session's name each time it is destroyed.
    static IceUtil::Handle<TestDeviceSession> create(const Ice::CommunicatorPtr& communicator,
                                                     const Ice::ObjectAdapterPtr& adapter, const std::string& name,
                                                     std::vector<std::string>* destroyLog = nullptr,
                                                     std::mutex* logMutex = nullptr)
    {
        IceUtil::Handle<TestDeviceSession> session = new TestDeviceSession(communicator, adapter);
        session->m_sessionName = name;
        session->m_destroyLog = destroyLog;
        session->m_logMutex = logMutex;
        session->m_servant =
            new OrvCore::DeviceSessionIceImpl<OrvCore::DeviceSessionIceIntf>(OrvCore::SessionIntfPtr(session.get()));
        return session;
    }

    void destroy() override
    {
        if (m_destroyLog != nullptr) {
            const std::string probe = m_probe ? m_probe() : std::string();
            std::lock_guard<std::mutex> lock(*m_logMutex);
            m_destroyLog->push_back(m_sessionName + probe);
        }
        OrvCore::DeviceSessionIce<OrvCore::DeviceSessionIntf>::destroy();
    }

    // Its text is appended to the session's name in the destroy log.
    void setProbe(std::function<std::string()> probe) { m_probe = std::move(probe); }

    Ice::ObjectAdapterPtr adapter() { return locked(m_adapter); }
    bool ownsAdapter() { return locked(m_ownsAdapter); }
    Ice::Identity identity() { return locked(m_identity); }
    OrvCore::SessionIceIntfPrx twowayLocal() { return locked(m_twowayLocalPrx); }
    OrvCore::SessionIceIntfPrx onewayRemote() { return locked(m_onewayRemotePrx); }

private:
    using OrvCore::DeviceSessionIce<OrvCore::DeviceSessionIntf>::DeviceSessionIce;

    std::vector<std::string>* m_destroyLog = nullptr;
    std::mutex* m_logMutex = nullptr;
    std::function<std::string()> m_probe;
};
typedef IceUtil::Handle<TestDeviceSession> TestDeviceSessionPtr;

class TestDeviceFactory : public OrvCore::DeviceFactoryIce<OrvCore::DeviceFactoryIntf> {
public:
    static IceUtil::Handle<TestDeviceFactory> create(const Ice::CommunicatorPtr& communicator,
                                                     const Ice::ObjectAdapterPtr& adapter)
    {
        IceUtil::Handle<TestDeviceFactory> factory = new TestDeviceFactory(communicator, adapter);
        factory->m_sessionName = "TestDeviceFactory";
        factory->m_servant = new OrvCore::DeviceFactoryIceImpl<OrvCore::DeviceFactoryIceIntf>(
            OrvCore::DeviceFactoryIntfPtr(factory.get()));
        return factory;
    }

    // As the concrete factory does when it makes a channel (and when the sender made its half).
    void adopt(const OrvCore::DeviceSessionIntfPtr& session, bool paired)
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        m_deviceSessions.push_back(session);
        if (paired) {
            m_pairedDeviceSessions.push_back(session);
        }
    }

    void setSupported(std::vector<OrvCore::DeviceSessionIntf::DeviceType> types)
    {
        m_supportedDeviceTypes = std::move(types);
    }

    std::size_t deviceCount() { return locked(m_deviceSessions).size(); }
    std::size_t pairedCount() { return locked(m_pairedDeviceSessions).size(); }

private:
    using OrvCore::DeviceFactoryIce<OrvCore::DeviceFactoryIntf>::DeviceFactoryIce;
};
typedef IceUtil::Handle<TestDeviceFactory> TestDeviceFactoryPtr;

} // namespace SenderSimulator
