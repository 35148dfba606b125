#pragma once

#include "utilities/Displays/DisplayProperties.h"

#include <map>
#include <string>

namespace Utilities {
class QProperty;
}

namespace Receiver {

// Longest setting name read as a display field; longer names are skipped with a WARN line.
constexpr size_t maxDisplaySettingNameLength = 256;

// The display layout the user described in settings named "...Display.<number>.<field>" (the
// "Display." or "Session.#.Display." families, as full or relative names), keyed by the number as
// written. Every display named gets a record that is marked active; fields are set through
// DisplayUtilities::setDisplayPropertyField; a name with nothing after the number's separator names
// no field and is skipped. A setting whose value is not an integer, or whose name
// is longer than maxDisplaySettingNameLength, is skipped with a WARN line naming it. Null entries
// are skipped. Any thread that may read the properties.
std::map<std::string, OrvDisplayInt::DisplayProperties>
createDisplaysFromUserProperties(const std::map<std::string, Utilities::QProperty*>& properties);

} // namespace Receiver
