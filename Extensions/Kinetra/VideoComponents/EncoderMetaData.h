#pragma once

#include "ComponentConfigs.h"
#include "ComponentOptions.h"
#include "MetaData.h"
#include "VideoComponentsFwd.h"

#include <vector>

// The description of an encoder kind (sending side).
class EncoderMetaData : public MetaData {
public:
    // By default whether some coded format of supportedEncodeFormats matches the codec.
    virtual bool isSupportedEncodedFormat(const CodecInformation& codec) const;
    // The frame formats the encoder accepts.
    virtual std::vector<MediaOptions> supportedInputs() const = 0;
    // The coded formats it produces.
    virtual std::vector<EncoderOptions> supportedEncodeFormats() const = 0;
    // By default throws "Invalid codec" for a codec the encoder does not produce.
    virtual void validateConfig(EncoderConfig config) const;
    virtual IScreenEncoderPtr createEncoder(EncoderConfig config) const = 0;

    // Whether a supported input covers one of the wanted formats.
    bool containsSupportedFormat(const std::vector<MediaInfo>& wanted) const;
    // Validates a copy of the configuration, then creates.
    IScreenEncoderPtr create(EncoderConfig config) const;
};
