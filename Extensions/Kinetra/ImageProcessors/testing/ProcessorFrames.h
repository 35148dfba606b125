#pragma once

#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/testing/FramePixels.h"

#include <libyuv/cpu_id.h>

#include <cstdint>
#include <memory>
#include <vector>

// The image library's record of the processor's code paths (0 until they are detected).
namespace libyuv {
extern "C" {
LIBYUV_API extern int cpu_info_;
}
} // namespace libyuv

// Frames and configurations for the processor tests: raw BGRA frames whose rows may carry
// padding (a buffer wider than the picture), filled from a pixel list.
namespace ProcessorTesting {

inline FrameInfo frameInfo(unsigned int width, unsigned int height, unsigned int padding = 0,
                           FrameOrientation orientation = FrameOrientation::Default)
{
    MutableFrameData info = createFrameInfo(FrameInfo::Size{width, height}, FrameInfo::Size{width + padding, height},
                                            MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));
    info.setOrientation(orientation);
    return info;
}

inline IVideoFramePtr makeFrame(const FrameInfo& info, const std::vector<std::uint32_t>& pixels)
{
    IVideoFramePtr frame = MediaFactory::createMedia(FrameData(info));
    FramesTesting::setPixels(*frame, pixels);
    return frame;
}

// Whether the image library has detected the processor's code paths, and a reset to undetected.
inline bool imageLibraryDetected()
{
    return libyuv::cpu_info_ != 0;
}
inline void forgetImageLibraryDetection()
{
    libyuv::SetCpuFlags(0);
}

inline IPSourceInfo sourceOf(const FrameInfo& info)
{
    return IPSourceInfo{info, std::make_shared<RawHardwareDevice>()};
}

inline ImageProcessorConfig config(ImageProcessorRole role, StreamResolution resolution = StreamResolution::SR_Source,
                                   StreamAspectRatio ratio = StreamAspectRatio::SA_Source)
{
    ImageProcessorConfig config;
    config.roles = ImageProcessorRoles{role};
    config.resolution = resolution;
    config.aspectRatio = ratio;
    config.statistics = Utilities::Statistics::create("Test");
    return config;
}

// A tracker that says the whole frame changed.
inline void markChanged(IVideoFrame& frame)
{
    auto tracker =
        std::make_shared<BlockmapChangeTracker>(static_cast<int>(frame.getWidth()), static_cast<int>(frame.getHeight()),
                                                FrameOrientation::Default, Resolution16);
    tracker->markAllDirty();
    frame.setChangeTracker(tracker);
}

// A tracker without changes.
inline void markUnchanged(IVideoFrame& frame)
{
    frame.setChangeTracker(std::make_shared<BlockmapChangeTracker>(static_cast<int>(frame.getWidth()),
                                                                   static_cast<int>(frame.getHeight()),
                                                                   FrameOrientation::Default, Resolution16));
}

inline std::vector<IChangeTracker::Rectangle> dirtyAreas(const IVideoFrame& frame)
{
    return frame.changeTracker()->getDirtyAreas();
}

} // namespace ProcessorTesting
