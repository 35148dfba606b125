/*
 * Parses a property's text as a float, independent of the process locale.
 */
#include "MediaStreamValues.h"

#include "Properties/IProperties.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace KinetraMediaStream {

float floatSetting(const Utilities::IProperties& properties, const std::string& key)
{
    std::istringstream stream(properties.getPropertyValue(key));
    // A new stream takes the global locale, where a decimal comma could cut 59.94 short.
    stream.imbue(std::locale::classic());
    float value = 0;
    if (!(stream >> value) || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace KinetraMediaStream
