#include "CVHardwareDevice.h"

#include "CVFrame.h"

#include "platform/CoreVideo/PixelBuffer.h"
#include "utilities/Exception.h"

std::uint32_t CVHardwareDevice::getFormat(const MediaInfo& media) const
{
    if (media.componentBits() != ComponentBits::Bits_8)
        throw Utilities::Exception("CVHardwareDevice::getFormat - Only supports 8-bit component media");
    if (media.pixelLayout() != PixelLayout::BGRA)
        throw Utilities::Exception("CVHardwareDevice::getFormat - Pixel layout does not have a translated OS type");
    return Platform::CoreVideo::kPixelFormat32BGRA;
}

bool CVHardwareDevice::supportsFormat(const MediaInfo& media, bool* supported) const
{
    try {
        getFormat(media);
    } catch (const Utilities::Exception&) {
        return false;
    }
    if (supported != nullptr)
        *supported = true;
    return true;
}

IVideoFramePtr CVHardwareDevice::createFrame(const FrameData& data) const
{
    return std::make_shared<CVFrame>(data, clone());
}

IHardwareDevicePtr CVHardwareDevice::clone() const
{
    return std::make_shared<CVHardwareDevice>();
}
