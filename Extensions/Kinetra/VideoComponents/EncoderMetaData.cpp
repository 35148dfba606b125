#include "EncoderMetaData.h"

#include "MetadataChecks.h"

#include "utilities/Exception.h"

bool EncoderMetaData::isSupportedEncodedFormat(const CodecInformation& codec) const
{
    return isValidEncodedFormat(codec, supportedEncodeFormats());
}

void EncoderMetaData::validateConfig(EncoderConfig config) const
{
    if (!isSupportedEncodedFormat(config.codec))
        throw Utilities::Exception("Invalid codec");
}

bool EncoderMetaData::containsSupportedFormat(const std::vector<MediaInfo>& wanted) const
{
    return coversWantedFormat(supportedInputs(), wanted);
}

IScreenEncoderPtr EncoderMetaData::create(EncoderConfig config) const
{
    validateConfig(config);
    return createEncoder(std::move(config));
}
