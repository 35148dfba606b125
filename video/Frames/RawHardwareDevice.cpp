#include "RawHardwareDevice.h"

#include "RawVideoFrame.h"

#include "utilities/Exception.h"

bool RawHardwareDevice::supportsFormat(const MediaInfo& media, bool* supported) const
{
    if (supported != nullptr)
        *supported = false;
    if (media.componentBits() != ComponentBits::Bits_8)
        return false;
    const Cxx::EnumOptions<PixelLayout> layouts =
        (PixelLayout::BGRA | PixelLayout::RGBA) | PixelLayout::NV12 | PixelLayout::YV12;
    if (!layouts.contains(media.pixelLayout()))
        return false;
    if (supported != nullptr)
        *supported = true;
    return true;
}

IVideoFramePtr RawHardwareDevice::createFrame(const FrameData& data) const
{
    if (!supportsFormat(data))
        throw Utilities::Exception("RawHardwareDevice::createFrame - Format is not supported");
    return std::make_shared<RawVideoFrame>(data, clone());
}

IHardwareDevicePtr RawHardwareDevice::clone() const
{
    return std::make_shared<RawHardwareDevice>();
}
