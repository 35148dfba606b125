#include "core/LegacyProtocol/Network/IceNetwork.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Connection.h>
#include <Ice/Initialize.h>
#include <Ice/LocalException.h>
#include <Ice/UUID.h>
#include <IceUtil/Exception.h>

#include <climits>
#include <utility>

namespace {

struct ProtocolText {
    NetworkMode mode;
    const char* text;
};

// Searched in this order by fromProtocolString.
const ProtocolText kProtocols[] = {
    {NetworkMode::ssl, "ssl"},
    {NetworkMode::vessassl, "vessassl"},
    {NetworkMode::tcp, "tcp"},
    {NetworkMode::udp, "udp"},
};

// Ice takes time-outs as int; anything beyond means "as long as possible", not a negative value.
int iceTimeout(std::uint32_t milliseconds)
{
    return milliseconds > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(milliseconds);
}

} // namespace

IceNetwork::IceNetwork(AdapterList adapters, NetworkMode mode, std::uint32_t timeout,
                       std::map<std::string, Ice::ObjectPrx> remoteServices)
    : m_mode(mode), m_remoteServices(std::move(remoteServices)), m_timeout(timeout)
{
    if (adapters.empty()) {
        throw Utilities::Exception("IceNetwork::IceNetwork - Invalid adapter supplied");
    }
    for (auto& entry : adapters) {
        m_adapters.try_emplace(entry.first, std::move(entry.second));
    }
}

IceNetwork::~IceNetwork()
{
    try {
        for (auto& entry : m_adapters) {
            entry.second.removeServices();
        }
        removeAllRemoteServices();
    } catch (...) {
        // Teardown runs while connections go away; nothing here may stop it.
    }
}

std::uint32_t IceNetwork::getTimeout() const
{
    return m_timeout;
}

std::string IceNetwork::getId() const
{
    return "Ice Network";
}

std::map<std::string, std::string> IceNetwork::getRegisteredLocalServices() const
{
    std::map<std::string, std::string> services;
    for (const auto& entry : getCurrentAdapter().getRegisteredLocalProxies()) {
        services.emplace(entry.first, proxyToString(entry.second));
    }
    return services;
}

std::map<std::string, std::string> IceNetwork::getRegisteredRemoteServices() const
{
    std::map<std::string, std::string> services;
    for (const auto& entry : m_remoteServices) {
        services.emplace(entry.first, proxyToString(entry.second));
    }
    return services;
}

NetworkMode IceNetwork::networkMode() const
{
    return m_mode;
}

void IceNetwork::switchProtocol(NetworkMode mode)
{
    m_mode = mode;
}

std::shared_ptr<INetwork> IceNetwork::duplicate() const
{
    return std::make_shared<IceNetwork>(getAdapters(), m_mode, m_timeout, m_remoteServices);
}

std::string IceNetwork::protocolString() const
{
    for (const auto& protocol : kProtocols) {
        if (protocol.mode == m_mode) {
            return protocol.text;
        }
    }
    throw Utilities::Exception("IceNetwork::protocolString - Unknown network mode");
}

NetworkMode IceNetwork::fromProtocolString(std::string protocol) const
{
    for (const auto& known : kProtocols) {
        if (protocol == known.text) {
            return known.mode;
        }
    }
    throw Utilities::Exception("IceNetwork::fromProtocolString - Unknown protocol string");
}

std::map<std::string, Ice::ObjectPrx> IceNetwork::getRegisteredLocalProxies() const
{
    return getCurrentAdapter().getRegisteredLocalProxies();
}

std::map<std::string, Ice::ObjectPrx> IceNetwork::getRegisteredRemoteProxies() const
{
    return m_remoteServices;
}

Ice::ObjectPrx IceNetwork::stringToProxy(const std::string& text) const
{
    return getCommunicator()->stringToProxy(text);
}

std::string IceNetwork::proxyToString(const Ice::ObjectPrx& proxy) const
{
    return getCommunicator()->proxyToString(proxy);
}

Ice::Identity IceNetwork::stringToIdentity(const std::string& text) const
{
    return Ice::stringToIdentity(text);
}

Ice::ObjectPrx IceNetwork::registerLocalService(const Ice::ObjectPtr& servant, const std::string& name)
{
    Ice::Identity identity;
    identity.name = Ice::generateUUID();
    return registerLocalService(servant, name, identity);
}

Ice::ObjectPrx IceNetwork::registerLocalService(const Ice::ObjectPtr& servant, const std::string& name,
                                                Ice::Identity identity)
{
    for (auto& entry : m_adapters) {
        entry.second.registerLocalService(servant, name, identity);
    }
    LOG_INFO("Registered service: " << name);
    return getLocalService(name);
}

Ice::ObjectPrx IceNetwork::registerLocalFacet(const Ice::ObjectPtr& servant, const std::string& name,
                                              Ice::Identity identity)
{
    for (auto& entry : m_adapters) {
        entry.second.registerLocalFacet(servant, name, identity);
    }
    LOG_INFO("Registered Facet: " << name);
    return getLocalService(name);
}

void IceNetwork::registerRemoteService(const std::string& name, Ice::ObjectPrx proxy)
{
    const bool attached = attachAdapter(name, proxy);
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    Ice::ObjectPrx stored = proxy;
    try {
        stored = proxy->ice_timeout(iceTimeout(m_timeout));
    } catch (const Ice::FixedProxyException&) {
        // A proxy made from a connection keeps that connection's time-out.
    }
    m_remoteServices[name] = stored;
    // Ice does not share a connection between proxies whose time-outs differ, so the stored proxy
    // usually travels over a connection of its own; the sender's callbacks over that one must be
    // dispatched too, or every later call through the registry leaves them unwired.
    if (attached && stored != proxy) {
        attachAdapter(name, stored);
    }
}

// The sender calls back over the connection the receiver opened, so that connection must
// dispatch to the local adapter of its transport. Nothing here is thrown: the proxy is still
// worth storing, but a callback path that stays unwired must be visible in the log.
bool IceNetwork::attachAdapter(const std::string& name, const Ice::ObjectPrx& proxy)
{
    if (!proxy) {
        return false;
    }
    try {
        Ice::ConnectionPtr connection = proxy->ice_getConnection();
        if (!connection) {
            LOG_ERROR("Remote service " << name << ": no connection to attach the local adapter to");
            return false;
        }
        const std::string type = connection->type();
        auto adapter = m_adapters.find(fromProtocolString(type));
        if (adapter == m_adapters.end()) {
            LOG_ERROR("Remote service " << name << ": no local adapter for protocol " << type
                                        << ", callbacks over its connection are not dispatched");
            return false;
        }
        connection->setAdapter(adapter->second.adapter());
        return true;
    } catch (const std::exception& error) {
        LOG_ERROR("Remote service " << name << ": cannot attach the local adapter: " << error.what());
        return false;
    }
}

Ice::ObjectPrx IceNetwork::getLocalService(const std::string& name) const
{
    return getCurrentAdapter().getLocalService(name);
}

Ice::Identity IceNetwork::getLocalServiceIdent(const std::string& name) const
{
    return getCurrentAdapter().getLocalServiceIdent(name);
}

Ice::ObjectPrx IceNetwork::getRemoteService(const std::string& name) const
{
    auto found = m_remoteServices.find(name);
    if (found == m_remoteServices.end()) {
        throw Utilities::Exception("IceNetwork::getRemoteService - No Registered Service");
    }
    return found->second;
}

bool IceNetwork::removeLocalService(const std::string& name)
{
    std::set<std::string> removed;
    for (auto& entry : m_adapters) {
        std::set<std::string> names = entry.second.removeService(name);
        removed.insert(names.begin(), names.end());
    }
    for (const auto& removedName : removed) {
        LOG_DEBUG("Service removed: " << removedName);
    }
    return !removed.empty();
}

bool IceNetwork::removeRemoteService(const std::string& name)
{
    return m_remoteServices.erase(name) > 0;
}

void IceNetwork::removeAllLocalServices()
{
    for (auto& entry : m_adapters) {
        entry.second.removeServices();
    }
}

void IceNetwork::removeAllRemoteServices()
{
    m_remoteServices.clear();
}

Ice::ObjectAdapterPtr IceNetwork::getAdapter() const
{
    return getCurrentAdapter().adapter();
}

INetwork::AdapterList IceNetwork::getAdapters() const
{
    AdapterList adapters;
    for (const auto& entry : m_adapters) {
        adapters.emplace(entry.first, entry.second.adapter());
    }
    return adapters;
}

Ice::CommunicatorPtr IceNetwork::getCommunicator() const
{
    const Ice::ObjectAdapterPtr& adapter = getCurrentAdapter().adapter();
    if (!adapter) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return adapter->getCommunicator();
}

IceAdapter& IceNetwork::getCurrentAdapter()
{
    return m_adapters.at(m_mode);
}

const IceAdapter& IceNetwork::getCurrentAdapter() const
{
    return m_adapters.at(m_mode);
}
