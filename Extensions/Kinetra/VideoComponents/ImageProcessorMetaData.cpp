#include "ImageProcessorMetaData.h"

#include "MetadataChecks.h"

#include "utilities/Exception.h"

bool ImageProcessorMetaData::isSupportedFormat(const MediaInfo& format) const
{
    if (format == MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any))
        return true;
    return coversWantedFormat(supportedInputs(), {format});
}

void ImageProcessorMetaData::validateArgs(ImageProcessorConfig config) const
{
    if (config.roles.size() == 0)
        throw Utilities::Exception("No valid roles selected to created image processor");
}

bool ImageProcessorMetaData::supportsRoles(const ImageProcessorRoles& wanted)
{
    if (wanted.size() == 0)
        return false;
    const ImageProcessorRoles own = roles();
    for (ImageProcessorRole role : wanted.values()) {
        if (!own.contains(role))
            return false;
    }
    return true;
}

ImageProcessorPtr ImageProcessorMetaData::create(ImageProcessorConfig config, IPSourceInfo source) const
{
    validateArgs(config);
    return createImageProcessor(std::move(config), std::move(source));
}
