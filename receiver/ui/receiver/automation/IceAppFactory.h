#pragma once

#include "AutomationGuard.h"

#include "IceTelvaneTypeInfo.h"

#include <Ice/Ice.h>

namespace Receiver {
class IReceiverApplication;
}

namespace OrvTelvane {

// The process-wide maker of application servants, through which the automation controls create
// one application object per adapter. setInstance only replaces the pointer: the installed
// factory stays until the program ends. The base forwards to the installed factory; the
// installed one must be a concrete factory (IceTelvaneAppFactory). Set on the main thread before
// any automation request can arrive; read without a lock afterwards.
class IceAppFactory {
public:
    virtual ~IceAppFactory() = default;

    virtual IIceAppPtr createIceApp(Ice::ObjectAdapterPtr adapter, Receiver::IReceiverApplication& application,
                                    AutomationGuardPtr guard);

    static IceAppFactory* getInstance();
    static void setInstance(IceAppFactory* factory);

private:
    static IceAppFactory* m_instance;
};

} // namespace OrvTelvane
