#pragma once

#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "utilities/Exception.h"

#include <Ice/Ice.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

// The process-wide guard of every connection network the sender's VideoStream objects register
// in: they register and remove servants from the manager's threads and from Ice server threads,
// and a network holds no lock of its own.
std::mutex& senderNetworkMutex();

// Publishes one sender-side domain object: builds it, wraps it in its servant, registers the
// servant on the connection's network under the object's getId() and removes exactly that
// registration when it goes. A key already taken is refused, so two objects never share one
// identity and the end of one never takes another's servant with it.
// Ownership: owns the domain object (the servant holds it too, so it lives until Ice lets the
// servant go). Any thread.
template <class Service, class Impl> class IceProxyHelper {
public:
    using ProxyType = typename Service::ProxyType;

    // Throws "IceProxyHelper needs a valid ice network", whatever Impl's constructor throws, and
    // "IceProxyHelper::create - An object is already registered as <key>".
    template <class... Args>
    static std::shared_ptr<IceProxyHelper> create(std::shared_ptr<IceNetwork> network, Args&&... args)
    {
        if (!network) {
            throw Utilities::Exception("IceProxyHelper needs a valid ice network");
        }
        auto object = std::make_shared<Impl>(std::forward<Args>(args)...);
        const std::string name = object->getId();
        Ice::ObjectPtr servant = new Service(object);
        Ice::ObjectPrx registered;
        {
            std::lock_guard<std::mutex> lock(senderNetworkMutex());
            if (isRegistered(*network, name)) {
                throw Utilities::Exception("IceProxyHelper::create - An object is already registered as " + name);
            }
            registered = network->registerLocalService(servant, name);
        }
        return std::shared_ptr<IceProxyHelper>(
            new IceProxyHelper(std::move(network), std::move(object), ProxyType::uncheckedCast(registered), name));
    }

    ~IceProxyHelper()
    {
        try {
            std::lock_guard<std::mutex> lock(senderNetworkMutex());
            if (m_proxy && isRegistered(*m_network, m_name) &&
                m_network->getLocalServiceIdent(m_name) == m_proxy->ice_getIdentity()) {
                m_network->removeLocalService(m_name);
            }
        } catch (...) {
        }
    }
    IceProxyHelper(const IceProxyHelper&) = delete;
    IceProxyHelper& operator=(const IceProxyHelper&) = delete;

    const std::shared_ptr<Impl>& object() const { return m_object; }
    const ProxyType& proxy() const { return m_proxy; }
    const std::string& name() const { return m_name; }

private:
    IceProxyHelper(std::shared_ptr<IceNetwork> network, std::shared_ptr<Impl> object, ProxyType proxy, std::string name)
        : m_network(std::move(network)), m_object(std::move(object)), m_proxy(std::move(proxy)), m_name(std::move(name))
    {
    }
    static bool isRegistered(const IceNetwork& network, const std::string& name)
    {
        try {
            network.getLocalServiceIdent(name);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::shared_ptr<IceNetwork> m_network;
    std::shared_ptr<Impl> m_object;
    ProxyType m_proxy;
    std::string m_name;
};
