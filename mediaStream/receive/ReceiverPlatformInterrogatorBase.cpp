#include "mediaStream/receive/ReceiverPlatformInterrogatorBase.h"

#include "mediaStream/receive/UmcConsumerFactory.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

std::shared_ptr<ReceiverPlatformInterrogatorBase>
ReceiverPlatformInterrogatorBase::createInterrogator(unsigned long long)
{
    return std::make_shared<NullReceiverInterrogator>();
}

NullReceiverInterrogator::NullReceiverInterrogator()
{
    LOG_DEBUG("NullReceiverInterrogator - ctor");
}

NullReceiverInterrogator::~NullReceiverInterrogator()
{
    LOG_DEBUG("NullReceiverInterrogator - dtor");
}

std::shared_ptr<ConsumerFactoryBase>
NullReceiverInterrogator::createConsumerFactoryWithSenderCapabilities(int sessionId, IStreamControlPrx)
{
    LOG_DEBUG("NullReceiverInterrogator::createConsumerFactoryWithSenderCapabilities");
    LOG_DEBUG("NullReceiverInterrogator::createConsumerFactoryWithSenderCapabilities - UMC is supported");
    return UmcConsumerFactory::create(sessionId);
}

} // namespace MediaStream
