#include "IceUtilities.h"

#include <Ice/LocalException.h>

namespace IceUtilities {

std::string getLocalIpAddressFromConnection(const Ice::ConnectionPtr& connection)
{
    if (!connection) {
        return std::string();
    }
    try {
        const Ice::ConnectionInfoPtr info = connection->getInfo();
        if (!info || !info->underlying) {
            return std::string();
        }
        const Ice::IPConnectionInfoPtr ip = Ice::IPConnectionInfoPtr::dynamicCast(info->underlying);
        return ip ? ip->localAddress : std::string();
    } catch (const IceUtil::Exception&) {
        return std::string();
    }
}

std::string getRemoteIpAddressFromConnection(const Ice::ConnectionPtr& connection)
{
    if (!connection) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    try {
        const Ice::ConnectionInfoPtr info = connection->getInfo();
        if (!info || !info->underlying) {
            return std::string();
        }
        const Ice::IPConnectionInfoPtr ip = Ice::IPConnectionInfoPtr::dynamicCast(info->underlying);
        return ip ? ip->remoteAddress : std::string();
    } catch (const IceUtil::Exception&) {
        return std::string();
    }
}

} // namespace IceUtilities
