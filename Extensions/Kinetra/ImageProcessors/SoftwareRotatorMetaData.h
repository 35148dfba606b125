#pragma once

#include "BuiltInProcessorMetaData.h"

// Describes SoftwareRotator to the component registry.
class SoftwareRotatorMetaData : public BuiltInProcessorMetaData {
public:
    SoftwareRotatorMetaData();

    ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const override;
};
