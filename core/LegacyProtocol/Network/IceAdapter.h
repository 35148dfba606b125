#pragma once

#include <Ice/Identity.h>
#include <Ice/ObjectAdapter.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

// One registry entry of a local service.
struct IceRegisteredService {
    Ice::Identity identity;
    Ice::ObjectPtr servant;
    // What the object adapter returned when the servant was added.
    Ice::ObjectPrx proxy;
};

// One object adapter of a network with the local services registered on it. Used by IceNetwork
// only. The registry is locked: on a sender a stream control adds and drops its streams on Ice
// dispatch threads while the connection's teardown takes the system's services back on the host's
// thread. Servants are added to and removed from the object adapter, and released, outside the
// lock, so a servant's destructor may use the network again.
class IceAdapter {
public:
    explicit IceAdapter(Ice::ObjectAdapterPtr adapter);
    IceAdapter(const IceAdapter&) = delete;
    IceAdapter& operator=(const IceAdapter&) = delete;

    // Adds the servant under the identity (or as facet `name` of it) and records it under the
    // name, replacing an earlier entry of that name. Throws Utilities::Exception "Invalid
    // servent" for a null servant, IceUtil::NullHandleException for a null adapter, and passes on
    // Ice::AlreadyRegisteredException when the identity (or facet) is already in the adapter, in
    // which case the registry is unchanged.
    Ice::ObjectPrx registerLocalService(const Ice::ObjectPtr& servant, const std::string& name,
                                        const Ice::Identity& identity);
    Ice::ObjectPrx registerLocalFacet(const Ice::ObjectPtr& servant, const std::string& name,
                                      const Ice::Identity& identity);

    // Throw Utilities::Exception "No Registered Service" for an unknown name.
    Ice::ObjectPrx getLocalService(const std::string& name) const;
    Ice::Identity getLocalServiceIdent(const std::string& name) const;

    std::map<std::string, Ice::ObjectPrx> getRegisteredLocalProxies() const;

    // Drops every entry that shares the name's identity and removes that identity with all its
    // facets from the adapter (a failure of the adapter is ignored). Returns the names dropped.
    std::set<std::string> removeService(const std::string& name);
    // Empties the registry, removing each entry's identity from the adapter.
    void removeServices();

    const Ice::ObjectAdapterPtr& adapter() const { return m_adapter; }

private:
    Ice::ObjectPrx record(const std::string& name, const Ice::Identity& identity, const Ice::ObjectPtr& servant,
                          const Ice::ObjectPrx& proxy);

    const Ice::ObjectAdapterPtr m_adapter;
    mutable std::mutex m_mutex;
    std::map<std::string, IceRegisteredService> m_services;
};
