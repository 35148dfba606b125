/*
 * Picks the device class for a media id and lets that device build the frame. The shorter
 * createMedia overloads take the id from the data and end in the three-argument one, where the
 * device is checked.
 */
#include "MediaFactory.h"

#include "CVHardwareDevice.h"
#include "IHardwareDevice.h"
#include "OpenGLHardwareDevice.h"
#include "RawHardwareDevice.h"

#include "utilities/Exception.h"

IHardwareDevicePtr MediaFactory::createHWDevice(MediaId mediaId)
{
    switch (mediaId) {
    case MediaId::RawMedia:
        return std::make_shared<RawHardwareDevice>();
    case MediaId::OpenGLMedia:
        return std::make_shared<OpenGLHardwareDevice>(nullptr);
    case MediaId::CVMedia:
        return std::make_shared<CVHardwareDevice>();
    default:
        throw Utilities::Exception("Invalid media id");
    }
}

IVideoFramePtr MediaFactory::createMedia(MediaId mediaId, const FrameData& data, IHardwareDevicePtr device)
{
    // A null or mismatched device is replaced silently; the short-circuit keeps getMediaId from
    // being called on a null pointer.
    if (!device || device->getMediaId() != mediaId)
        device = createHWDevice(mediaId);
    return device->createFrame(data);
}

IVideoFramePtr MediaFactory::createMedia(const FrameData& data, IHardwareDevicePtr device)
{
    return createMedia(data.mediaId(), data, std::move(device));
}

IVideoFramePtr MediaFactory::createMedia(const FrameData& data)
{
    return createMedia(data.mediaId(), data, createHWDevice(data.mediaId()));
}
