#pragma once

#include "BuiltInProcessorMetaData.h"

// Describes SoftwareResizer to the component registry.
// Its four settings describe the resize; the processor itself takes its size from its
// configuration.
class SoftwareResizerMetaData : public BuiltInProcessorMetaData {
public:
    SoftwareResizerMetaData();

    std::vector<PropertyInfo> properties() const override;
    ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const override;
};
