#include "IceTelvaneAppFactory.h"

#include "IceTelvaneApp.h"

namespace OrvTelvane {

IIceAppPtr IceTelvaneAppFactory::createIceApp(Ice::ObjectAdapterPtr adapter,
                                              Receiver::IReceiverApplication& application, AutomationGuardPtr guard)
{
    return new IceTelvaneApp(std::move(adapter), application, std::move(guard));
}

} // namespace OrvTelvane
