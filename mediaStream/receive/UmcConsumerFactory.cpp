#include "mediaStream/receive/UmcConsumerFactory.h"

#include "utilities/Log/LogStream.h"

namespace MediaStream {

std::shared_ptr<UmcConsumerFactory> UmcConsumerFactory::create(int sessionId)
{
    return std::dynamic_pointer_cast<UmcConsumerFactory>(
        Crestal::CrestalObjectT<ConsumerFactoryBase>::create(sessionId, new UmcConsumerFactory()));
}

UmcConsumerFactory::UmcConsumerFactory()
{
    LOG_DEBUG("UmcConsumerFactory - ctor");
}

UmcConsumerFactory::~UmcConsumerFactory()
{
    LOG_DEBUG("UmcConsumerFactory - dtor");
}

} // namespace MediaStream
