#pragma once

#include "BuiltInProcessorMetaData.h"

// Describes SoftwareRedundilator to the component registry.
// Reports itself supported by the setting "Video.ImageProcessor.Redundilator.SupportCheck": "On"
// yes, "Off" (the default) no, anything else when the processor has SSE4.2. Without a host
// system it is not offered.
class SoftwareCRCDifferencerMetaData : public BuiltInProcessorMetaData {
public:
    SoftwareCRCDifferencerMetaData();

    std::vector<PropertyInfo> properties() const override;
    bool isSupported(ISystemInterface* system) const override;
    ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const override;
};
