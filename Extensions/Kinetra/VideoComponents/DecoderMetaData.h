#pragma once

#include "ComponentConfigs.h"
#include "ComponentOptions.h"
#include "MetaData.h"
#include "VideoComponentsFwd.h"

#include <vector>

// The description of a decoder kind. The checks below work only through the virtual operations,
// so a plug-in that overrides those gets them unchanged.
class DecoderMetaData : public MetaData {
public:
    // By default whether some coded format of supportedEncodeFormats matches the codec
    // (conditionalEqual).
    virtual bool isSupportedEncodedFormat(const CodecInformation& codec) const;
    // The frame formats the decoder can deliver.
    virtual std::vector<MediaOptions> supportedOutputs() const = 0;
    // The coded formats it accepts.
    virtual std::vector<EncoderOptions> supportedEncodeFormats() const = 0;
    // By default throws "DecoderMetaData::validateConfig - Failed" for an empty list of wanted
    // formats, then "Invalid codec" for a codec the decoder does not accept.
    virtual void validateConfig(DecoderConfig config) const;
    virtual IScreenDecoderPtr createDecoder(DecoderConfig config) const = 0;

    // Whether a supported output covers one of the wanted formats (Any matches on either side).
    bool containsSupportedFormat(const std::vector<MediaInfo>& wanted) const;
    // The wanted formats (themselves, in order, duplicates kept) that a supported output covers.
    std::vector<MediaInfo> matchFormats(const std::vector<MediaInfo>& wanted) const;
    // Validates a copy of the configuration, then creates; a validation failure stops it.
    IScreenDecoderPtr create(DecoderConfig config) const;
};
