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

SoftwareResizerMetaData::SoftwareResizerMetaData()
    : BuiltInProcessorMetaData("Software Resizer", 2, ImageProcessorRoles{ImageProcessorRole::Resize})
{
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

ImageProcessorPtr SoftwareResizerMetaData::createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const
{
    return std::make_shared<SoftwareResizer>(std::move(config), std::move(source));
}
