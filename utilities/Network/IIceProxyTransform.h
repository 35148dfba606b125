#pragma once

#include <Ice/Proxy.h>

#include <memory>

namespace Utilities {

// One rewrite of a proxy. Transforms that rewrite the proxy's text parse the result with the
// proxy's own communicator. A null proxy fails with IceUtil::NullHandleException; a text Ice
// cannot parse fails with Ice's parse error. Any thread.
class IIceProxyTransform {
public:
    virtual Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) = 0;
    virtual ~IIceProxyTransform() = default;
};

using IIceProxyTransformPtr = std::shared_ptr<IIceProxyTransform>;

} // namespace Utilities
