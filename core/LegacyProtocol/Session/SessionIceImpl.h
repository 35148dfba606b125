#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include "utilities/Log/LogStream.h"

#include <DeviceFactoryIceIntf.h>
#include <DeviceSessionIceIntf.h>
#include <ReceiverSessionIceIntf.h>

#include <IceUtil/Handle.h>

#include <string>
#include <vector>

// The Ice servants of paired sessions: each forwards the session Slice operations to the local
// session it holds, which serialises them under its own mutex. A servant keeps no state and takes
// no lock; it and its session hold each other until the session's removeServant. Called on Ice
// dispatch threads, several at once. A null session handle raises IceUtil::NullHandleException.
namespace OrvCore {

template <typename S> class SessionIceImpl : public S {
public:
    explicit SessionIceImpl(const SessionIntfPtr& session) : m_session(session) {}

    std::string getSessionName(const Ice::Current&) override { return session()->getSessionName(); }
    std::string getSessionId(const Ice::Current&) override { return session()->getSessionId(); }
    void enable(const Ice::Current&) override { session()->enable(); }
    void disable(const Ice::Current&) override { session()->disable(); }
    bool isEnabled(const Ice::Current&) override { return session()->isEnabled(); }

    // A pairing the session refuses or fails reaches a two-way caller as SessionConnectException.
    void connectRemoteSession(const Ice::Identity& peer, const Ice::Current& current) override
    {
        try {
            session()->connectRemoteSession(peer, current);
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIceImpl::connectRemoteSession(): " << ex);
            throw SessionConnectException();
        }
    }

    void connectRemoteSessionAsProxy(const SessionIceIntfPrx& peer, const Ice::Current& current) override
    {
        try {
            session()->connectRemoteSessionAsProxy(peer, current);
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR("SessionIceImpl::connectRemoteSessionAsProxy(proxy): " << ex);
            throw SessionConnectException();
        }
    }

    void disconnectRemoteSession(const Ice::Current&) override { session()->disconnectRemoteSession(); }

    // Not on the wire.
    virtual std::string getSessionDescription() { return session()->getSessionDescription(); }

protected:
    const SessionIntfPtr& session() const
    {
        if (!m_session) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        return m_session;
    }

    SessionIntfPtr m_session;
};

template <typename S> class DeviceFactoryIceImpl : public SessionIceImpl<S> {
public:
    explicit DeviceFactoryIceImpl(const DeviceFactoryIntfPtr& factory)
        : SessionIceImpl<S>(SessionIntfPtr(factory.get())), m_factory(factory)
    {
    }

    void removeDeviceSession(const std::string& sessionId, const Ice::Current&) override
    {
        factory()->removeDeviceSession(sessionId);
    }

    // The factory's device kinds as senders number them (9 and 10 trade places, others are 0).
    // Not on the wire.
    virtual std::vector<Ice::Int> getSupportedDeviceTypes()
    {
        std::vector<Ice::Int> codes;
        for (const DeviceSessionIntf::DeviceType type : factory()->getSupportedDeviceTypes()) {
            const Ice::Int code = static_cast<Ice::Int>(type);
            codes.push_back(code == 9 ? 10 : code == 10 ? 9 : 0);
        }
        return codes;
    }

protected:
    const DeviceFactoryIntfPtr& factory() const
    {
        if (!m_factory) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        return m_factory;
    }

    DeviceFactoryIntfPtr m_factory;
};

// The servant of the receiver's device factory.
class ReceiverSessionIceImpl : public DeviceFactoryIceImpl<ReceiverSessionIceIntf> {
public:
    explicit ReceiverSessionIceImpl(const ReceiverSessionIntfPtr& session)
        : DeviceFactoryIceImpl<ReceiverSessionIceIntf>(DeviceFactoryIntfPtr(session.get())), m_receiverSession(session)
    {
    }

protected:
    ReceiverSessionIntfPtr m_receiverSession;
};

// The servant of one device channel; channels with a Slice interface of their own derive from it
// on that interface.
template <typename S> class DeviceSessionIceImpl : public SessionIceImpl<S> {
public:
    explicit DeviceSessionIceImpl(const SessionIntfPtr& session) : SessionIceImpl<S>(session) {}

    // Not on the wire.
    virtual std::string getDeviceName() { return "Unknown"; }
    virtual std::string getDeviceId() { return "Unknown"; }
    virtual std::string getDeviceDescription() { return std::string(); }
};

} // namespace OrvCore
