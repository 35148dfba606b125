#pragma once

#include "IceAppFactory.h"

namespace OrvTelvane {

// The factory that automation mode installs: a new IceTelvaneApp per adapter.
class IceTelvaneAppFactory : public IceAppFactory {
public:
    IIceAppPtr createIceApp(Ice::ObjectAdapterPtr adapter, Receiver::IReceiverApplication& application,
                            AutomationGuardPtr guard) override;
};

} // namespace OrvTelvane
