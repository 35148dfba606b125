#include "DecoderMetaData.h"

#include "MetadataChecks.h"

#include "utilities/Exception.h"

bool DecoderMetaData::isSupportedEncodedFormat(const CodecInformation& codec) const
{
    return isValidEncodedFormat(codec, supportedEncodeFormats());
}

void DecoderMetaData::validateConfig(DecoderConfig config) const
{
    if (config.outputFormats.empty())
        throw Utilities::Exception("DecoderMetaData::validateConfig - Failed");
    if (!isSupportedEncodedFormat(config.codec))
        throw Utilities::Exception("Invalid codec");
}

bool DecoderMetaData::containsSupportedFormat(const std::vector<MediaInfo>& wanted) const
{
    return coversWantedFormat(supportedOutputs(), wanted);
}

std::vector<MediaInfo> DecoderMetaData::matchFormats(const std::vector<MediaInfo>& wanted) const
{
    const std::vector<MediaInfo> supported = translateMediaOptions(supportedOutputs());
    std::vector<MediaInfo> matched;
    for (const MediaInfo& format : wanted) {
        for (const MediaInfo& entry : supported) {
            if (entry.optionallyEqual(format)) {
                matched.push_back(format);
                break;
            }
        }
    }
    return matched;
}

IScreenDecoderPtr DecoderMetaData::create(DecoderConfig config) const
{
    validateConfig(config);
    return createDecoder(std::move(config));
}
