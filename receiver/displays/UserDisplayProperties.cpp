#include "receiver/displays/UserDisplayProperties.h"

#include "receiver/ui/receiver/QProperty.h"
#include "utilities/Displays/DisplayUtilities.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <regex>

namespace Receiver {

std::map<std::string, OrvDisplayInt::DisplayProperties>
createDisplaysFromUserProperties(const std::map<std::string, Utilities::QProperty*>& properties)
{
    // The character after the number is any character, as the settings have always been read.
    static const std::regex pattern("Display\\.([0-9]+).(.*)");
    std::map<std::string, OrvDisplayInt::DisplayProperties> displays;
    for (const auto& [name, property] : properties) {
        if (property == nullptr) {
            continue;
        }
        // The regular expression engine recurses per character; a bound keeps a pathological name
        // from exhausting the stack.
        if (name.size() > maxDisplaySettingNameLength) {
            LOG_WARN("Display setting name of " << name.size() << " characters exceeds the limit of "
                                                << maxDisplaySettingNameLength << "; ignored");
            continue;
        }
        std::smatch match;
        // The settings tree lists its inner nodes ("Telvane.Display.12") as settings too; on those the
        // pattern's any-character eats the number's last digit and leaves no field, which would
        // invent a display "1". A match without a field sets nothing, so it is not a display.
        if (!std::regex_search(name, match, pattern) || match[2].length() == 0) {
            continue;
        }
        int value = 0;
        try {
            value = property->getValueAs<int>();
        } catch (const Utilities::Exception& e) {
            LOG_WARN("Display setting " << name << " is not an integer; ignored: " << e.what());
            continue;
        }
        OrvDisplayInt::DisplayProperties& display = displays[match[1].str()];
        display.active = true;
        OrvDisplayInt::DisplayUtilities::setDisplayPropertyField(display, match[2].str(), value);
    }
    return displays;
}

} // namespace Receiver
