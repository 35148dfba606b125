#include "SecuritySettings.h"

#include "Properties/PropertiesGlobalAccessor.h"

#include <QString>

namespace Security {

std::string readSetting(const std::string& key, const std::string& fallback)
{
    try {
        const std::shared_ptr<Utilities::IProperties> properties = PropertiesGlobalAccessor::PropertiesPtr();
        if (!properties->doesPropertyExist(key)) {
            return fallback;
        }
        return properties->getPropertyValue(key);
    } catch (const std::exception&) {
        return fallback;
    }
}

bool settingIsTrue(const std::string& text)
{
    const QString value = QString::fromStdString(text).trimmed();
    return value == "1" || value.compare("true", Qt::CaseInsensitive) == 0;
}

} // namespace Security
