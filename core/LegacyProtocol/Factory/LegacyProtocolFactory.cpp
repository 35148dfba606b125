#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"

#include "core/LegacyProtocol/Receiver/Services/ReceiverSystem.h"
#include "core/LegacyProtocol/Sender/Services/ReceiverProxy.h"
#include "core/LegacyProtocol/Sender/Services/SenderSystem.h"

std::shared_ptr<IReceiverSystem> LegacyProtocolFactory::createReceiverSystem(IConnection* connection)
{
    return std::make_shared<ReceiverSystem>(connection);
}

std::shared_ptr<ICursorMediaPlaneProxy> LegacyProtocolFactory::createCursorMediaPlaneProxy(Ice::ObjectPrx proxy)
{
    return std::make_shared<CursorMediaPlaneProxy>(std::move(proxy));
}

std::shared_ptr<IReceiverProxy> LegacyProtocolFactory::createReceiverProxy(const Ice::ObjectPrx& proxy)
{
    return std::make_shared<ReceiverProxy>(Receiver::IReceiverIntfPrx::uncheckedCast(proxy));
}

std::shared_ptr<ISenderSystem> LegacyProtocolFactory::createSenderSystem(IConnection* connection)
{
    return std::make_shared<SenderSystem>(connection);
}
