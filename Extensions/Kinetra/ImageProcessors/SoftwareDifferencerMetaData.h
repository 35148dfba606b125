#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessorMetaData.h"

// Describes SoftwareDifferencer to the component registry: "Software Differencer", role Differ, on the CPU, 8-bit BGRA or RGBA.
class SoftwareDifferencerMetaData : public ImageProcessorMetaData {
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
