#pragma once

#include "IVideoFrame.h"
#include "MutableFrameData.h"

#include <mutex>
#include <unordered_map>

// The base of every frame kind: the description, the device, the lock, the map/unmap protocol,
// the change tracker, timestamps, and the copies and conversions between frames. A frame kind
// implements name, getMediaId, getMemoryType, isMapped, mapBits and unmapBits, and nothing else.
//
// VideoFrame's own code takes no lock (see IVideoFrame); the copies and conversions lock the
// frames they touch for the length of the pixel work.
class VideoFrame : public IVideoFrame {
public:
    // Throws "Invalid hardware device supplied", "Invalid size dimensions" or "Invalid buffer
    // dimensions", checked in that order.
    VideoFrame(const FrameData& data, MediaId mediaId, IHardwareDevicePtr device);

    void lock() const override { m_lock.lock(); }
    void unlock() const override { m_lock.unlock(); }
    unsigned int getWidth() const override { return m_frameData.width(); }
    unsigned int getHeight() const override { return m_frameData.height(); }
    Size getSize() const override { return m_frameData.getSize(); }
    Size getBufferSize() const override { return m_frameData.bufferSize(); }
    MediaInfo getMediaInfo() const override { return m_frameData; }
    FrameInfo getFrameInfo() const override { return m_frameData; }
    FrameOrientation getOrientation() const override { return m_frameData.orientation(); }
    FrameData& getWritableVideoData() override;
    const FrameData& getReadableVideoData() const override;
    const IHardwareDevicePtr& getAttachedHardwareDevice() const override { return m_device; }

    IVideoFramePtr convertFrame(const MediaInfo& media) override;
    void convertFrame(IVideoFramePtr target) override;
    void convertFromFrame(IVideoFramePtr source) override;
    IVideoFramePtr copyFrame() override;
    void copyChangesTo(const IVideoFramePtr& target) override;

    const IChangeTrackerPtr& changeTracker() const override { return m_changeTracker; }
    void setChangeTracker(IChangeTrackerPtr tracker) override { m_changeTracker = std::move(tracker); }

    void map(MapMode mode) override;
    void unmap() override;

    void addTimestamp(std::string name, TimePoint time) override;
    TimePoint getTimestamp(const std::string& name) const override;

protected:
    virtual void mapBits(MutableFrameData& data, MapMode mode) = 0;
    virtual void unmapBits(MapMode mode) = 0;
    // A new frame of the description's kind, on this frame's device when the kinds agree.
    virtual IVideoFramePtr createFrame(const FrameData& data);
    // A new frame made from this frame's mapped pixels.
    virtual IVideoFramePtr createCopy();
    // Throw "Failed to convert into frame" when the system conversion refuses.
    virtual void convertData(IVideoFramePtr target);
    virtual void convertFromData(IVideoFramePtr source);

private:
    mutable std::recursive_mutex m_lock;
    MutableFrameData m_frameData;
    IHardwareDevicePtr m_device;
    IChangeTrackerPtr m_changeTracker;
    MapMode m_mapMode = MapMode::Read;
    std::unordered_map<std::string, TimePoint> m_timestamps;
};
