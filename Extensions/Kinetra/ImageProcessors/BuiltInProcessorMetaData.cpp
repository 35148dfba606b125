#include "BuiltInProcessorMetaData.h"

#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

BuiltInProcessorMetaData::BuiltInProcessorMetaData(std::string name, Speed speed, ImageProcessorRoles roles)
    : m_name(std::move(name)), m_speed(speed), m_roles(std::move(roles))
{
}

std::string BuiltInProcessorMetaData::name() const
{
    return m_name;
}

Speed BuiltInProcessorMetaData::speed() const
{
    return m_speed;
}

std::vector<PropertyInfo> BuiltInProcessorMetaData::properties() const
{
    return {};
}

bool BuiltInProcessorMetaData::isSupported(ISystemInterface*) const
{
    return true;
}

std::vector<MediaOptions> BuiltInProcessorMetaData::supportedInputs() const
{
    return ImageProcessor::packedPixelFormats();
}

std::vector<MediaOptions> BuiltInProcessorMetaData::supportedOutputs() const
{
    return ImageProcessor::packedPixelFormats();
}

ImageProcessorRoles BuiltInProcessorMetaData::roles() const
{
    return m_roles;
}

ProcessingMode BuiltInProcessorMetaData::mode() const
{
    return ProcessingMode::CPU;
}
