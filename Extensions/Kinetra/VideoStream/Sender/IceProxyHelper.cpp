#include "IceProxyHelper.h"

std::mutex& senderNetworkMutex()
{
    static std::mutex mutex;
    return mutex;
}
