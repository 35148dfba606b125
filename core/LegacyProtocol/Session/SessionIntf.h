#pragma once

#include <SessionIceIntf.h>

#include <Ice/Ice.h>
#include <IceUtil/Handle.h>
#include <IceUtil/Shared.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The local face of one end of a paired session: the device factory of a connection and every
// device channel. A session is at once an Ice servant the peer reaches under an identity of its
// own and the holder of proxies to the peer's session object (SessionIce implements it once for
// all). Reference counted, held through IceUtil::Handle; safe to call from any thread.
namespace OrvCore {

class SessionIntf : public IceUtil::Shared {
public:
    ~SessionIntf() override = default;

    virtual std::string getSessionId() = 0;
    virtual std::string getSessionName() = 0;
    virtual std::string getSessionDescription() = 0;
    // The peer's id, asked of the peer; "Not Connected" while unpaired.
    virtual std::string getRemoteSessionId() = 0;
    // The peer connection's description while paired, else "disconnected".
    virtual std::string getPeerAddress() = 0;
    virtual void disconnect() = 0;
    virtual void disconnectRemoteSession() = 0;
    virtual bool isConnected() = 0;
    virtual bool isAlive() = 0;
    virtual bool isError() = 0;
    // Called once when the peer ends the pairing.
    virtual void setDisconnectCallback(std::function<void()> callback) = 0;
    virtual Ice::Int getErrorId() = 0;
    virtual void removeServant() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() = 0;
    // Milliseconds, -1 for none; applies to proxies made afterwards.
    virtual void setTimeout(Ice::Int timeout) = 0;
    virtual Ice::Int getTimeout() = 0;
    virtual bool isSecure() = 0;
    virtual void destroy() = 0;
    // Added beside the servant, under its identity, at the next createServant.
    virtual void registerFacet(const Ice::ObjectPtr& servant, const std::string& facet) = 0;
    virtual SessionIceIntfPrx createServant(const std::string& endpoints, const std::string& adapterName,
                                            const std::string& identityText) = 0;
    virtual SessionIceIntfPrx createServant(const Ice::ObjectAdapterPtr& adapter, const std::string& endpoints,
                                            const std::string& adapterName, const std::string& identityText) = 0;
    virtual SessionIceIntfPrx createServant(const Ice::ConnectionPtr& connection, const std::string& adapterName,
                                            const std::string& identityText) = 0;
    // The peer's pairing request, on an Ice dispatch thread.
    virtual void connectRemoteSession(const Ice::Identity& peer, const Ice::Current& current) = 0;
    virtual void connectRemoteSessionAsProxy(const SessionIceIntfPrx& peer, const Ice::Current& current) = 0;
    virtual Ice::ObjectPtr getLocalObject() = 0;
    virtual std::map<std::string, Ice::ObjectPtr> getFacets() = 0;
};
typedef IceUtil::Handle<SessionIntf> SessionIntfPtr;

// One device channel's session; every channel's local interface derives virtually from it.
class DeviceSessionIntf : public virtual SessionIntf {
public:
    // Device kinds by number. The receiver's factory supports kind 9, which senders know as 10.
    enum DeviceType : Ice::Int {};
};
typedef IceUtil::Handle<DeviceSessionIntf> DeviceSessionIntfPtr;

// The session of a connection through which its device channels are made and torn down.
class DeviceFactoryIntf : public SessionIntf {
public:
    virtual const std::vector<DeviceSessionIntf::DeviceType>& getSupportedDeviceTypes() = 0;
    // Drops the device session of that id (destroying it); an unknown id changes nothing.
    virtual void removeDeviceSession(const std::string& sessionId) = 0;
};
typedef IceUtil::Handle<DeviceFactoryIntf> DeviceFactoryIntfPtr;

// The receiver's device factory: one creation operation per channel.
class ReceiverSessionIntf : public virtual DeviceFactoryIntf {
public:
    virtual DeviceSessionIntfPtr createPhysicalAudioDevice() = 0;
    virtual DeviceSessionIntfPtr createKeybdMouseDevice() = 0;
    virtual DeviceSessionIntfPtr createPenDevice() = 0;
    virtual DeviceSessionIntfPtr createPhysicalUsbDevice() = 0;
    virtual DeviceSessionIntfPtr createClipboardDevice() = 0;
    virtual DeviceSessionIntfPtr createSmartcardDeviceTransport() = 0;
};
typedef IceUtil::Handle<ReceiverSessionIntf> ReceiverSessionIntfPtr;

} // namespace OrvCore
