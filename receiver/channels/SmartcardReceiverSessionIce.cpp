#include "receiver/channels/SmartcardReceiverSessionIce.h"

#include "utilities/Log/LogStream.h"

namespace Smartcard {

SmartcardReceiverSessionIce::SmartcardReceiverSessionIce(std::shared_ptr<DeviceWorker> worker,
                                                         const Ice::CommunicatorPtr& communicator,
                                                         const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<SmartcardReceiverSessionIntf>(communicator, adapter), m_deviceWorker(std::move(worker))
{
}

IceUtil::Handle<SmartcardReceiverSessionIce> SmartcardReceiverSessionIce::create(const Ice::CommunicatorPtr&,
                                                                                 const Ice::ObjectAdapterPtr&)
{
    LOG_DEBUG("SmartcardReceiverSessionIce::create: create null smartcard session");
    return nullptr;
}

} // namespace Smartcard
