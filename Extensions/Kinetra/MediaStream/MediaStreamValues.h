#pragma once

#include <string>

namespace Utilities {
class IProperties;
}

namespace KinetraMediaStream {

// The setting's text as a float in the C locale; 0 when it is empty, does not parse or is not
// finite. Throws as IProperties::getPropertyValue does for an unknown key.
float floatSetting(const Utilities::IProperties& properties, const std::string& key);

} // namespace KinetraMediaStream
