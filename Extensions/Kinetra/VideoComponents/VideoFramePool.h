#pragma once

#include "video/Frames/FrameInfo.h"
#include "video/Frames/VideoFrameFwd.h"
#include "video/Frames/VideoPoolCheckout.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class FrameData;
class VideoPoolReferenceCheckout;

// The reusable frames of one format on one device: free frames wait in the pool's ring, a
// checkout lends one out and it comes back by itself when the last copy of the handle goes, on
// whatever thread. Beside the ring the pool may keep one reference frame (see
// VideoPoolReferenceCheckout).
//
// Ring operations are safe from any thread. The reference frame and the swaps flag belong to the
// one thread that uses the reference. Handles outliving the pool stay valid and free their frames.
class VideoFramePool {
public:
    // One frame made by device from data. Throws "VideoFramePool::VideoFramePool - Invalid
    // hardware device" for a null device; failures of createFrame pass through.
    VideoFramePool(const FrameData& data, IHardwareDevicePtr device);
    // Throws "VideoFramePool::VideoFramePool - Invalid frame supplied to video pool" for null.
    explicit VideoFramePool(IVideoFramePtr frame);
    // Format and device of the first frame; every frame must match. Throws "... - No frames
    // supplied in vector", "Frame devices don't match" (bare) or "... - Frames don't have matching
    // info".
    explicit VideoFramePool(const std::vector<IVideoFramePtr>& frames);
    virtual ~VideoFramePool();
    VideoFramePool(const VideoFramePool&) = delete;
    VideoFramePool& operator=(const VideoFramePool&) = delete;

    // A free frame, waiting up to timeout for one; an empty handle after the timeout.
    virtual VideoPoolCheckout checkout(std::chrono::milliseconds timeout);
    // Makes the reference frame first if there is none, then waits up to 250 ms for a frame.
    virtual std::shared_ptr<VideoPoolReferenceCheckout> checkoutWithReference();
    virtual const FrameInfo& getFrameInfo() const;
    virtual IHardwareDevicePtr getHardwareDevice();
    // False, and nothing made, while every frame is checked out.
    virtual bool increasePoolSize(std::size_t n);
    // Frees up to n free frames; checked-out frames are left alone.
    virtual void decreasePoolSize(std::size_t n);
    // fn on every free frame, then on the reference frame.
    virtual void operateOnFrames(std::function<void(const IVideoFramePtr&)> fn);
    // A new reference frame, replacing any.
    virtual void allocatedReference();
    virtual bool hasReference() const;
    virtual void allowSwaps(bool allowed);
    virtual bool swapsAllowed() const;
    virtual bool readyForCheckout();

    // The free frames now (for tests and diagnostics).
    std::size_t freeFrames() const;

private:
    void checkinMatching(const IVideoFramePtr& frame);

    FrameInfo m_frameInfo;
    IHardwareDevicePtr m_device;
    std::shared_ptr<VideoPoolResourceRing> m_ring;
    // Shared so that a reference checkout can tell whether the pool still exists.
    std::shared_ptr<IVideoFramePtr> m_reference;
    bool m_swapsAllowed = true;
};

using VideoFramePoolPtr = std::shared_ptr<VideoFramePool>;
