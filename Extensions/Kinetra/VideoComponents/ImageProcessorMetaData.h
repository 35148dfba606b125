#pragma once

#include "ComponentConfigs.h"
#include "ComponentOptions.h"
#include "MetaData.h"
#include "VideoComponentsFwd.h"

#include <vector>

// The description of an image processor kind (sending side).
class ImageProcessorMetaData : public MetaData {
public:
    virtual std::vector<MediaOptions> supportedInputs() const = 0;
    virtual std::vector<MediaOptions> supportedOutputs() const = 0;
    virtual ImageProcessorRoles roles() const = 0;
    virtual ProcessingMode mode() const = 0;
    // By default true for the all-Any format, else whether a supported input covers it.
    virtual bool isSupportedFormat(const MediaInfo& format) const;
    // By default throws "No valid roles selected to created image processor" for an empty role set.
    virtual void validateArgs(ImageProcessorConfig config) const;
    // By default false for an empty set, else whether every wanted role is one of roles().
    virtual bool supportsRoles(const ImageProcessorRoles& wanted);
    virtual ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const = 0;

    // Validates a copy of the configuration, then creates.
    ImageProcessorPtr create(ImageProcessorConfig config, IPSourceInfo source) const;
};
