#include "SoftwareResizerMetaData.h"

#include "SoftwareResizer.h"

#include "utilities/EnumParser.h"

namespace {

template <typename E> std::string optionText(E value)
{
    return Cxx::getParser<E>().toString(value);
}

// Every enumerator followed by ";", in declaration order.
template <typename E> std::string optionList()
{
    std::string list;
    for (E value : Cxx::getParser<E>().getAllEnums())
        list += optionText(value) + ";";
    return list;
}

} // namespace

std::string SoftwareResizerMetaData::name() const
{
    return "Software Resizer";
}

Speed SoftwareResizerMetaData::speed() const
{
    return 2;
}

std::vector<PropertyInfo> SoftwareResizerMetaData::properties() const
{
    return {
        componentProperty("Video.ImageProcessor.Resize.Size", optionText(StreamResolution::SR_Source).c_str(), 4,
                          optionList<StreamResolution>().c_str(), "The size of the image to use for the resizer"),
        componentProperty("Video.ImageProcessor.Resize.Ratio", optionText(StreamAspectRatio::SA_Source).c_str(), 4,
                          optionList<StreamAspectRatio>().c_str(), "The aspect ratio of the resized image"),
        componentProperty("Video.ImageProcessor.Resize.Custom.Width", "0", 6, "0;20000",
                          "The width of the resized image"),
        componentProperty("Video.ImageProcessor.Resize.Custom.Height", "0", 6, "0;20000",
                          "The height of the resized image"),
    };
}

bool SoftwareResizerMetaData::isSupported(ISystemInterface*) const
{
    return true;
}

std::vector<MediaOptions> SoftwareResizerMetaData::supportedInputs() const
{
    return ImageProcessor::packedPixelFormats();
}

std::vector<MediaOptions> SoftwareResizerMetaData::supportedOutputs() const
{
    return ImageProcessor::packedPixelFormats();
}

ImageProcessorRoles SoftwareResizerMetaData::roles() const
{
    return ImageProcessorRoles{ImageProcessorRole::Resize};
}

ProcessingMode SoftwareResizerMetaData::mode() const
{
    return ProcessingMode::CPU;
}

ImageProcessorPtr SoftwareResizerMetaData::createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const
{
    return std::make_shared<SoftwareResizer>(std::move(config), std::move(source));
}
