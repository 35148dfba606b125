#include "SoftwareDifferencerMetaData.h"

#include "SoftwareDifferencer.h"

SoftwareDifferencerMetaData::SoftwareDifferencerMetaData()
    : BuiltInProcessorMetaData("Software Differencer", 2, ImageProcessorRoles{ImageProcessorRole::Differ})
{
}

ImageProcessorPtr SoftwareDifferencerMetaData::createImageProcessor(ImageProcessorConfig config,
                                                                    IPSourceInfo source) const
{
    return std::make_shared<SoftwareDifferencer>(std::move(config), std::move(source));
}
