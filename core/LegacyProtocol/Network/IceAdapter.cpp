#include "core/LegacyProtocol/Network/IceAdapter.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <utility>
#include <vector>

namespace {

void requireServant(const Ice::ObjectPtr& servant, const char* method)
{
    if (!servant) {
        throw Utilities::Exception(std::string(method) + " - Invalid servent");
    }
}

void requireAdapter(const Ice::ObjectAdapterPtr& adapter)
{
    if (!adapter) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
}

// Removal from the adapter is best effort: the identity may already have gone with another name
// that shared it, or with the adapter's own destruction.
void removeFromAdapter(const Ice::ObjectAdapterPtr& adapter, const Ice::Identity& identity)
{
    try {
        if (adapter) {
            adapter->removeAllFacets(identity);
        }
    } catch (const std::exception&) {
    }
}

} // namespace

IceAdapter::IceAdapter(Ice::ObjectAdapterPtr adapter) : m_adapter(std::move(adapter)) {}

Ice::ObjectPrx IceAdapter::registerLocalService(const Ice::ObjectPtr& servant, const std::string& name,
                                                const Ice::Identity& identity)
{
    requireServant(servant, "IceAdapter::registerLocalService");
    requireAdapter(m_adapter);
    return record(name, identity, servant, m_adapter->add(servant, identity));
}

Ice::ObjectPrx IceAdapter::registerLocalFacet(const Ice::ObjectPtr& servant, const std::string& name,
                                              const Ice::Identity& identity)
{
    requireServant(servant, "IceAdapter::registerLocalFacet");
    requireAdapter(m_adapter);
    return record(name, identity, servant, m_adapter->addFacet(servant, identity, name));
}

Ice::ObjectPrx IceAdapter::record(const std::string& name, const Ice::Identity& identity, const Ice::ObjectPtr& servant,
                                  const Ice::ObjectPrx& proxy)
{
    IceRegisteredService replaced{identity, servant, proxy};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_services[name], replaced);
    }
    return proxy;
}

Ice::ObjectPrx IceAdapter::getLocalService(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_services.find(name);
    if (found == m_services.end()) {
        throw Utilities::Exception("IceAdapter::getLocalService - No Registered Service");
    }
    return found->second.proxy;
}

Ice::Identity IceAdapter::getLocalServiceIdent(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_services.find(name);
    if (found == m_services.end()) {
        throw Utilities::Exception("IceAdapter::getLocalServiceIdent - No Registered Service");
    }
    return found->second.identity;
}

std::map<std::string, Ice::ObjectPrx> IceAdapter::getRegisteredLocalProxies() const
{
    std::map<std::string, Ice::ObjectPrx> proxies;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_services) {
        proxies.emplace(entry.first, entry.second.proxy);
    }
    return proxies;
}

std::set<std::string> IceAdapter::removeService(const std::string& name)
{
    std::set<std::string> removed;
    std::vector<IceRegisteredService> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_services.find(name);
        if (found == m_services.end()) {
            return removed;
        }
        const Ice::Identity identity = found->second.identity;
        for (auto it = m_services.begin(); it != m_services.end();) {
            if (it->second.identity == identity) {
                removed.insert(it->first);
                dropped.push_back(std::move(it->second));
                it = m_services.erase(it);
            } else {
                ++it;
            }
        }
    }
    removeFromAdapter(m_adapter, dropped.front().identity);
    return removed;
}

void IceAdapter::removeServices()
{
    std::map<std::string, IceRegisteredService> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_services);
    }
    for (const auto& entry : dropped) {
        removeFromAdapter(m_adapter, entry.second.identity);
        LOG_INFO("Registered service: " << entry.first << " removed");
    }
}
