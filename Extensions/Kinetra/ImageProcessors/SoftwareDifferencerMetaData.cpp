#include "SoftwareDifferencerMetaData.h"

#include "SoftwareDifferencer.h"

std::string SoftwareDifferencerMetaData::name() const
{
    return "Software Differencer";
}

Speed SoftwareDifferencerMetaData::speed() const
{
    return 2;
}

std::vector<PropertyInfo> SoftwareDifferencerMetaData::properties() const
{
    return {};
}

bool SoftwareDifferencerMetaData::isSupported(ISystemInterface*) const
{
    return true;
}

std::vector<MediaOptions> SoftwareDifferencerMetaData::supportedInputs() const
{
    return ImageProcessor::packedPixelFormats();
}

std::vector<MediaOptions> SoftwareDifferencerMetaData::supportedOutputs() const
{
    return ImageProcessor::packedPixelFormats();
}

ImageProcessorRoles SoftwareDifferencerMetaData::roles() const
{
    return ImageProcessorRoles{ImageProcessorRole::Differ};
}

ProcessingMode SoftwareDifferencerMetaData::mode() const
{
    return ProcessingMode::CPU;
}

ImageProcessorPtr SoftwareDifferencerMetaData::createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const
{
    return std::make_shared<SoftwareDifferencer>(std::move(config), std::move(source));
}
