/*
 * Builds a property system with two certificate verification settings and publishes it through the
 * global accessor; the pointer returned is the same instance, so the caller can keep working with
 * the published settings.
 */
#include "TrustSettings.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/testing/SettingInfo.h"

namespace Security {
namespace Testing {

std::shared_ptr<Utilities::PropertiesSystem> installTrustSettings()
{
    auto properties = std::make_shared<Utilities::PropertiesSystem>(
        "Telvane", std::initializer_list<PropertyInfo>{settingInfo("Network.CertificateVerification.MaxChainSize", "4"),
                                                       settingInfo("Network.CertificateVerification.CheckName", "1")});
    PropertiesGlobalAccessor::Initialize(properties);
    return properties;
}

} // namespace Testing
} // namespace Security
