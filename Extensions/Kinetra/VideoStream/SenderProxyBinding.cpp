#include "SenderProxyBinding.h"

#include "utilities/Log/LogStream.h"

Ice::ConnectionPtr SenderProxyBinding::connectionOf(const Ice::ObjectPrx& proxy)
{
    if (!proxy) {
        return nullptr;
    }
    return proxy->ice_getCachedConnection();
}

Ice::ObjectPrx SenderProxyBinding::bind(const Ice::ObjectPrx& offered, const Ice::ConnectionPtr& connection,
                                        const std::string& what)
{
    if (!offered) {
        return offered;
    }
    if (!connection) {
        LOG_WARN("the sender's " << what << " arrived without a connection to the sender; it is not used");
        return nullptr;
    }
    // Results are awaited on every call the wrappers make, whatever mode the sender gave.
    return offered->ice_fixed(connection)->ice_twoway();
}
