#pragma once

#include "FrameData.h"
#include "IChangeTracker.h"
#include "VideoFrameFwd.h"

#include <chrono>
#include <string>

// One video frame: what decoders write, converters and painters transform, pools lend and the
// compositor shows.
//
// Frames lock nothing themselves: whoever maps a frame or touches its pixels holds the frame's
// recursive lock (lock(), or a VideoFrameAccessor with its lock flag); operations on two frames
// lock both for the length of the pixel work. A frame is mapped once at a time and its pixel
// pointers are valid only while it stays mapped. Failures throw Utilities::Exception.
class IVideoFrame {
public:
    using Size = FrameInfo::Size;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~IVideoFrame() = default;
    virtual void lock() const = 0;
    virtual void unlock() const = 0;
    virtual std::string name() const = 0;
    virtual MediaId getMediaId() const = 0;
    virtual unsigned int getWidth() const = 0;
    virtual unsigned int getHeight() const = 0;
    virtual Size getSize() const = 0;
    // The buffer's width and height, not its bytes.
    virtual Size getBufferSize() const = 0;
    virtual MemoryType getMemoryType() const = 0;
    virtual MediaInfo getMediaInfo() const = 0;
    virtual FrameInfo getFrameInfo() const = 0;
    virtual FrameOrientation getOrientation() const = 0;
    virtual FrameData& getWritableVideoData() = 0;
    virtual const FrameData& getReadableVideoData() const = 0;
    virtual const IHardwareDevicePtr& getAttachedHardwareDevice() const = 0;
    virtual IVideoFramePtr convertFrame(const MediaInfo& media) = 0;
    virtual void convertFrame(IVideoFramePtr target) = 0;
    virtual void convertFromFrame(IVideoFramePtr source) = 0;
    virtual IVideoFramePtr copyFrame() = 0;
    virtual void copyChangesTo(const IVideoFramePtr& target) = 0;
    virtual const IChangeTrackerPtr& changeTracker() const = 0;
    virtual void setChangeTracker(IChangeTrackerPtr tracker) = 0;
    virtual void map(MapMode mode) = 0;
    virtual void unmap() = 0;
    virtual bool isMapped() const = 0;
    virtual void addTimestamp(std::string name, TimePoint time) = 0;
    virtual TimePoint getTimestamp(const std::string& name) const = 0;
};
