#include "IceAutomationSetup.h"

#include "IceAutomationControls.h"
#include "IceTelvaneAppFactory.h"

#include "receiver/ui/receiver/UserProperties.h"

namespace Receiver {

void registerIceAutomation()
{
    AutomationControls::setIceFactory([] {
        static OrvTelvane::IceTelvaneAppFactory factory;
        OrvTelvane::IceAppFactory::setInstance(&factory);
        return std::make_shared<IceAutomationControls>(
            UserProperties::get<int>("Program.Automation.Ice.CallbackTimeout"));
    });
}

} // namespace Receiver
