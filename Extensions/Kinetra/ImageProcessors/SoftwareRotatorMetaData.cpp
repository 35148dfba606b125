#include "SoftwareRotatorMetaData.h"

#include "SoftwareRotator.h"

SoftwareRotatorMetaData::SoftwareRotatorMetaData()
    : BuiltInProcessorMetaData("Software Rotator", 2, ImageProcessorRoles{ImageProcessorRole::Rotate})
{
}

ImageProcessorPtr SoftwareRotatorMetaData::createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const
{
    return std::make_shared<SoftwareRotator>(std::move(config), std::move(source));
}
