#include "mediaStream/receive/SignalingProxy.h"

#include "utilities/Log/LogStream.h"

namespace MediaStream {

void removeServant(const Ice::ObjectAdapterPtr& adapter, const Ice::Identity& identity, const char* owner)
{
    if (!adapter) {
        return;
    }
    try {
        adapter->remove(identity);
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(owner << " - servant removal: " << e.what());
    }
}

} // namespace MediaStream
