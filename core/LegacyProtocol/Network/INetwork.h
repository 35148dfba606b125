#pragma once

#include "core/LegacyProtocol/Network/NetworkMode.h"

#include <Ice/Identity.h>
#include <Ice/ObjectAdapterF.h>
#include <Ice/ObjectF.h>
#include <Ice/Proxy.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The registry of one connection's Ice objects on both sides of the wire: local servants under
// plain service names (added to every object adapter the connection may use, so the sender can
// call them back on either transport) and the sender's proxies under the names the sender gave
// them.
//
// Threads: the local services are locked (IceAdapter): on a sender, a stream control adds and
// drops its streams on Ice dispatch threads while the connection's teardown may be taking the
// system's services back on another. The rest (remote services, mode) holds no lock and is changed
// only on its connection's connect, setup and teardown steps; callers must not change it from two
// threads at once. Sender callbacks never touch it: Ice dispatches them to the servants through the
// object adapters.
// Ownership: held by std::shared_ptr; servants, proxies and adapters by Ice handles. The network
// never destroys or deactivates an adapter.
// Failures: see IceNetwork.
class INetwork {
public:
    using AdapterList = std::map<NetworkMode, Ice::ObjectAdapterPtr>;

    virtual ~INetwork() = default;

    // Milliseconds, applied to every remote proxy that is registered.
    virtual std::uint32_t getTimeout() const = 0;
    virtual std::string getId() const = 0;
    // Name -> stringified proxy of every local service on the current adapter.
    virtual std::map<std::string, std::string> getRegisteredLocalServices() const = 0;
    virtual std::map<std::string, std::string> getRegisteredRemoteServices() const = 0;
    virtual NetworkMode networkMode() const = 0;
    // Selects the current adapter; not validated, nothing is moved or registered.
    virtual void switchProtocol(NetworkMode mode) = 0;
    // Same adapters, mode, time-out and remote services; an empty local registry.
    virtual std::shared_ptr<INetwork> duplicate() const = 0;
    virtual std::string protocolString() const = 0;
    // Exact, case-sensitive match of a protocol text.
    virtual NetworkMode fromProtocolString(std::string protocol) const = 0;
    virtual std::map<std::string, Ice::ObjectPrx> getRegisteredLocalProxies() const = 0;
    virtual std::map<std::string, Ice::ObjectPrx> getRegisteredRemoteProxies() const = 0;
    virtual Ice::ObjectPrx stringToProxy(const std::string& text) const = 0;
    virtual std::string proxyToString(const Ice::ObjectPrx& proxy) const = 0;
    virtual Ice::Identity stringToIdentity(const std::string& text) const = 0;
    // Under a fresh UUID identity with an empty category.
    virtual Ice::ObjectPrx registerLocalService(const Ice::ObjectPtr& servant, const std::string& name) = 0;
    // On every adapter under the one identity; returns the current adapter's proxy.
    virtual Ice::ObjectPrx registerLocalService(const Ice::ObjectPtr& servant, const std::string& name,
                                                Ice::Identity identity) = 0;
    // Stores the proxy with the time-out applied and attaches the local adapter of the proxy's
    // transport to the connections of both the given and the stored proxy, so that the sender's
    // callbacks come back over whichever the caller uses.
    virtual void registerRemoteService(const std::string& name, Ice::ObjectPrx proxy) = 0;
    virtual Ice::ObjectPrx getLocalService(const std::string& name) const = 0;
    virtual Ice::Identity getLocalServiceIdent(const std::string& name) const = 0;
    virtual Ice::ObjectPrx getRemoteService(const std::string& name) const = 0;
    // True when at least one registry entry went away.
    virtual bool removeLocalService(const std::string& name) = 0;
    virtual bool removeRemoteService(const std::string& name) = 0;
    virtual void removeAllLocalServices() = 0;
    virtual void removeAllRemoteServices() = 0;
    virtual Ice::ObjectAdapterPtr getAdapter() const = 0;
    virtual AdapterList getAdapters() const = 0;
};
