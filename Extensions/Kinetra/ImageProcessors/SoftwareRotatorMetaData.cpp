#include "SoftwareRotatorMetaData.h"

#include "SoftwareRotator.h"

std::string SoftwareRotatorMetaData::name() const
{
    return "Software Rotator";
}

Speed SoftwareRotatorMetaData::speed() const
{
    return 2;
}

std::vector<PropertyInfo> SoftwareRotatorMetaData::properties() const
{
    return {};
}

bool SoftwareRotatorMetaData::isSupported(ISystemInterface*) const
{
    return true;
}

std::vector<MediaOptions> SoftwareRotatorMetaData::supportedInputs() const
{
    return ImageProcessor::packedPixelFormats();
}

std::vector<MediaOptions> SoftwareRotatorMetaData::supportedOutputs() const
{
    return ImageProcessor::packedPixelFormats();
}

ImageProcessorRoles SoftwareRotatorMetaData::roles() const
{
    return ImageProcessorRoles{ImageProcessorRole::Rotate};
}

ProcessingMode SoftwareRotatorMetaData::mode() const
{
    return ProcessingMode::CPU;
}

ImageProcessorPtr SoftwareRotatorMetaData::createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const
{
    return std::make_shared<SoftwareRotator>(std::move(config), std::move(source));
}
