#pragma once

#include "IIceProxyTransform.h"

#include <Ice/Connection.h>

#include <string>
#include <vector>

namespace Utilities {

// A start proxy and a chain of transforms applied in the order they were added. Used by one
// thread at a time.
class IceProxyBuilder {
public:
    explicit IceProxyBuilder(Ice::ObjectPrx proxy);

    IceProxyBuilder& addLocalConnectionFilter(const Ice::ConnectionPtr& connection);
    IceProxyBuilder& addPublishedEndpoints(const std::string& endpoints);
    IceProxyBuilder& addInsertLocalAddress(const Ice::ConnectionPtr& connection);
    IceProxyBuilder& addAppendLocalAddress(const Ice::ConnectionPtr& connection);
    // Throws Utilities::Exception for an address that is not a host.
    IceProxyBuilder& addReplaceAddress(const std::string& address);
    IceProxyBuilder& addOrderedSelection();

    // The start proxy run through every transform (itself with an empty chain).
    Ice::ObjectPrx buildProxy() const;

    // Every endpoint's host and port replaced. The host must be a host name or IP address and the
    // port 1..65535 (decimal digits in the text form); otherwise Utilities::Exception and nothing
    // is rewritten.
    static Ice::ObjectPrx replaceHostAndPort(const Ice::ObjectPrx& proxy, const std::string& host, unsigned int port);
    static Ice::ObjectPrx replaceHostAndPort(const Ice::ObjectPrx& proxy, const std::string& host,
                                             const std::string& port);

private:
    Ice::ObjectPrx m_proxy;
    std::vector<IIceProxyTransformPtr> m_transforms;
};

} // namespace Utilities
