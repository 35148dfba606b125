#pragma once

#include "IVideoProtocolFeature.h"
#include "IVideoStreamInterfaceProxy.h"
#include "TraceLog.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

// The base of the receiver's observers of the sender objects that offer optional interfaces. It
// keeps the features its owner installs by interface name, gives the wrapping proxy a creator per
// name so that offered Ice proxies become wrappers, and applies each set of offered interfaces:
// an offered name enables its feature, a name not offered disables it, an offered name without a
// feature is only logged.
//
// InterfaceBase is the domain observer interface the observer's servant calls; ProxyType a
// std::shared_ptr to the sender object's wrapper (getInterfaces, installInterfaceCreator).
// Threads: the tables are written only while the owner is constructed, before its servant exists,
// and only read afterwards; no lock.
template <class InterfaceBase, class ProxyType> class VideoFeatureSupport : public InterfaceBase {
public:
    // Throws Utilities::Exception "VideoFeatureSupport needs a valid proxy" for an empty proxy.
    explicit VideoFeatureSupport(ProxyType proxy) : m_proxy(std::move(proxy))
    {
        if (!m_proxy) {
            throw Utilities::Exception("VideoFeatureSupport needs a valid proxy");
        }
        m_features.max_load_factor(1.0f);
        m_creators.max_load_factor(1.0f);
    }

    // Binds the feature to the interface name; offered proxies of that name become InterfaceProxy
    // wrappers. A name installed before throws "...installFeature - Feature already implemented"
    // and changes nothing.
    template <class InterfaceProxy> void installFeature(std::string name, IVideoProtocolFeaturePtr feature)
    {
        if (m_features.count(name) != 0) {
            throw Utilities::Exception(Utilities::Log::qualifiedName(__PRETTY_FUNCTION__) +
                                       " - Feature already implemented");
        }
        InterfaceCreator creator = [](Ice::ObjectPrx object) -> IVideoStreamInterfaceProxyPtr {
            return std::make_shared<InterfaceProxy>(object);
        };
        m_creators[name] = creator;
        m_proxy->installInterfaceCreator(name, creator);
        m_features[name] = std::move(feature);
    }

    // Throws "...getFeature - Feature not implemented" for a name never installed.
    IVideoProtocolFeaturePtr getFeature(const std::string& name)
    {
        auto found = m_features.find(name);
        if (found == m_features.end()) {
            throw Utilities::Exception(Utilities::Log::qualifiedName(__PRETTY_FUNCTION__) +
                                       " - Feature not implemented");
        }
        return found->second;
    }

    // Asks the sender object for its offered interfaces now (a synchronous call whose failures
    // reach the caller, leaving the features as they were) and applies them.
    void updateInterfaces() { onInterfacesChanged(m_proxy->getInterfaces()); }

    // Exceptions of a feature's enable or disable are not caught; the features after it are then
    // not visited.
    void onInterfacesChanged(VideoInterfaces interfaces) override
    {
        for (auto& entry : m_features) {
            auto offered = interfaces.find(entry.first);
            if (offered != interfaces.end()) {
                VIDEOSTREAM_TRACE("Enabling feature: " << entry.first);
                IVideoStreamInterfaceProxyPtr interface = std::move(offered->second);
                interfaces.erase(offered);
                entry.second->enable(std::move(interface));
            } else {
                VIDEOSTREAM_TRACE("Disabling feature: " << entry.first);
                entry.second->disable();
            }
        }
        if (!interfaces.empty() && g_logger.isEnabled(Utilities::Log::DEBUG)) {
            std::string names;
            for (const auto& entry : interfaces) {
                names += entry.first + " ";
            }
            LOG_DEBUG("Unknown features: " << names);
        }
    }

    // The wrapper of one offered proxy; empty when the name has no creator.
    IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) override
    {
        auto found = m_creators.find(name);
        if (found == m_creators.end()) {
            return nullptr;
        }
        return found->second(std::move(object));
    }

protected:
    const ProxyType& proxy() const { return m_proxy; }

private:
    ProxyType m_proxy;
    std::unordered_map<std::string, IVideoProtocolFeaturePtr> m_features;
    std::unordered_map<std::string, InterfaceCreator> m_creators;
};
