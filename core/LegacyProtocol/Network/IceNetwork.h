#pragma once

#include "core/LegacyProtocol/Network/INetwork.h"
#include "core/LegacyProtocol/Network/IceAdapter.h"

#include <Ice/Communicator.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// INetwork over Ice object adapters: one IceAdapter (adapter and local registry) per transport,
// the current mode selecting the current one.
//
// Failures (Utilities::Exception, text "<method> - <reason>"): construction with no adapter
// ("Invalid adapter supplied"); an unknown mode or protocol text ("Unknown network mode",
// "Unknown protocol string"); a name that is not registered ("No Registered Service"); a null
// servant ("Invalid servent"). Every operation on the current adapter throws std::out_of_range
// when the current mode has no adapter; null Ice handles raise IceUtil::NullHandleException;
// Ice::AlreadyRegisteredException passes through when an identity is added twice. Failing to
// attach an adapter to a remote proxy's connection is logged at ERROR and not thrown: the proxy
// is stored all the same.
class IceNetwork : public INetwork {
public:
    IceNetwork(AdapterList adapters, NetworkMode mode, std::uint32_t timeout,
               std::map<std::string, Ice::ObjectPrx> remoteServices);
    // Removes every local servant registered through this network from its adapters and forgets
    // the remote services; never throws.
    ~IceNetwork() override;

    IceNetwork(const IceNetwork&) = delete;
    IceNetwork& operator=(const IceNetwork&) = delete;

    std::uint32_t getTimeout() const override;
    std::string getId() const override;
    std::map<std::string, std::string> getRegisteredLocalServices() const override;
    std::map<std::string, std::string> getRegisteredRemoteServices() const override;
    NetworkMode networkMode() const override;
    void switchProtocol(NetworkMode mode) override;
    std::shared_ptr<INetwork> duplicate() const override;
    std::string protocolString() const override;
    NetworkMode fromProtocolString(std::string protocol) const override;
    std::map<std::string, Ice::ObjectPrx> getRegisteredLocalProxies() const override;
    std::map<std::string, Ice::ObjectPrx> getRegisteredRemoteProxies() const override;
    Ice::ObjectPrx stringToProxy(const std::string& text) const override;
    std::string proxyToString(const Ice::ObjectPrx& proxy) const override;
    Ice::Identity stringToIdentity(const std::string& text) const override;
    Ice::ObjectPrx registerLocalService(const Ice::ObjectPtr& servant, const std::string& name) override;
    Ice::ObjectPrx registerLocalService(const Ice::ObjectPtr& servant, const std::string& name,
                                        Ice::Identity identity) override;
    void registerRemoteService(const std::string& name, Ice::ObjectPrx proxy) override;
    Ice::ObjectPrx getLocalService(const std::string& name) const override;
    Ice::Identity getLocalServiceIdent(const std::string& name) const override;
    Ice::ObjectPrx getRemoteService(const std::string& name) const override;
    bool removeLocalService(const std::string& name) override;
    bool removeRemoteService(const std::string& name) override;
    void removeAllLocalServices() override;
    void removeAllRemoteServices() override;
    Ice::ObjectAdapterPtr getAdapter() const override;
    AdapterList getAdapters() const override;

    Ice::CommunicatorPtr getCommunicator() const;
    IceAdapter& getCurrentAdapter();
    const IceAdapter& getCurrentAdapter() const;
    // Like registerLocalService, but each adapter gets the servant as facet `name` of identity.
    Ice::ObjectPrx registerLocalFacet(const Ice::ObjectPtr& servant, const std::string& name, Ice::Identity identity);

private:
    // True when the proxy's connection now dispatches to a local adapter.
    bool attachAdapter(const std::string& name, const Ice::ObjectPrx& proxy);

    NetworkMode m_mode;
    std::map<std::string, Ice::ObjectPrx> m_remoteServices;
    std::map<NetworkMode, IceAdapter> m_adapters;
    std::uint32_t m_timeout;
};
