#include "TouchPreference.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/SystemInfo/SystemHardwareInfo.h"

namespace Receiver {

std::string TouchPreference::m_crestalName = "TouchPreference";

namespace {

bool readNoDelayMode()
{
    try {
        const auto adapter = Utilities::PropertyAdapterFactory::createPropertyAdapter();
        bool enabled = false;
        Cxx::Internal::fromString<bool>()(enabled, adapter->getInternalProperty("Touch.IsNoDelayModeEnabled"));
        return enabled;
    } catch (const Utilities::Exception& error) {
        // Without the setting the mode is simply off; the reason is worth a line.
        LOG_WARN("Touch.IsNoDelayModeEnabled unavailable, no-delay mode off: " << error.what());
        return false;
    }
}

} // namespace

TouchPreference::TouchPreference()
    : m_touchCapable(Utilities::getSystemHardwareInfo()->isTouchCapable()), m_noDelayMode(readNoDelayMode())
{
}

TouchPreference::~TouchPreference() = default;

} // namespace Receiver
