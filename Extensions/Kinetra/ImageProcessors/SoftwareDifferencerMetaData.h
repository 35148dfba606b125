#pragma once

#include "BuiltInProcessorMetaData.h"

// Describes SoftwareDifferencer to the component registry.
class SoftwareDifferencerMetaData : public BuiltInProcessorMetaData {
public:
    SoftwareDifferencerMetaData();

    ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const override;
};
