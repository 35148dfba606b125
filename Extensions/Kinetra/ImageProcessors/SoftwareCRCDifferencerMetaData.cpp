#include "SoftwareCRCDifferencerMetaData.h"

#include "SoftwareRedundilator.h"

#include "Extensions/Kinetra/VideoComponents/CpuFeatures.h"
#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Exception.h"

namespace {

const char* const kSupportCheckKey = "Video.ImageProcessor.Redundilator.SupportCheck";

} // namespace

SoftwareCRCDifferencerMetaData::SoftwareCRCDifferencerMetaData()
    : BuiltInProcessorMetaData("Software Redundilator", 3, ImageProcessorRoles{ImageProcessorRole::Differ})
{
}

std::vector<PropertyInfo> SoftwareCRCDifferencerMetaData::properties() const
{
    return {componentProperty(kSupportCheckKey, "Off", 4, "Auto;On;Off",
                              "If the support check for the redundilator should run. Auto = Run Check, On = Force "
                              "Pass, Off = Force Failure")};
}

bool SoftwareCRCDifferencerMetaData::isSupported(ISystemInterface* system) const
{
    if (system == nullptr)
        return false;
    const auto properties = system->properties();
    if (!properties)
        throw Utilities::Exception("Invalid properties, unable to check for support");
    const std::string check = properties->get<std::string>(kSupportCheckKey);
    if (check == "On")
        return true;
    if (check == "Off")
        return false;
    return CpuFeatures().hasSSE4_2();
}

ImageProcessorPtr SoftwareCRCDifferencerMetaData::createImageProcessor(ImageProcessorConfig config,
                                                                       IPSourceInfo source) const
{
    return std::make_shared<SoftwareRedundilator>(std::move(config), std::move(source));
}
