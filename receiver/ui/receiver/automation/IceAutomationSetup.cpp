#include "IceAutomationSetup.h"

#include "IceAutomationControls.h"
#include "IceTelvaneAppFactory.h"

#include <cstdlib>
#include <string>

namespace Receiver {

namespace {

// Tests shorten the wait for a silent controller through the environment; a controller cannot.
int callbackTimeoutMs()
{
    const char* text = std::getenv("TELVANE_AUTOMATION_CALLBACK_TIMEOUT_MS");
    if (text == nullptr) {
        return 10000;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 600000 ? static_cast<int>(value) : 10000;
}

} // namespace

void registerIceAutomation()
{
    AutomationControls::setIceFactory([] {
        static OrvTelvane::IceTelvaneAppFactory factory;
        OrvTelvane::IceAppFactory::setInstance(&factory);
        return std::make_shared<IceAutomationControls>(callbackTimeoutMs());
    });
}

} // namespace Receiver
