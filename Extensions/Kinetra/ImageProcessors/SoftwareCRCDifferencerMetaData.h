#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessorMetaData.h"

// Describes SoftwareRedundilator to the component registry: "Software Redundilator", role Differ, on the CPU, 8-bit BGRA or RGBA.
// Reports itself supported by the setting "Video.ImageProcessor.Redundilator.SupportCheck": "On"
// yes, "Off" (the default) no, anything else when the processor has SSE4.2. Without a host
// system it is not offered.
class SoftwareCRCDifferencerMetaData : public ImageProcessorMetaData {
public:
    std::string name() const override;
    Speed speed() const override;
    std::vector<PropertyInfo> properties() const override;
    bool isSupported(ISystemInterface* system) const override;
    std::vector<MediaOptions> supportedInputs() const override;
    std::vector<MediaOptions> supportedOutputs() const override;
    ImageProcessorRoles roles() const override;
    ProcessingMode mode() const override;
    ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const override;
};
