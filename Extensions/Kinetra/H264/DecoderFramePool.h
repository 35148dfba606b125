#pragma once

#include "video/Frames/FrameInfo.h"
#include "video/Frames/VideoPoolCheckout.h"
#include "video/Frames/VideoPoolResourceRing.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The decoder's frames of one format on one device, lent out through a VideoPoolResourceRing: a
// checkout's frame comes back by itself when its last copy goes, on whatever thread. It holds the
// part of the framework's pool the H.264 decoder uses (checkout, description, device, a walk over
// the frames) until the decoder moves onto the shared frame pool.
//
// checkout from any thread; the rest on the owner's thread.
class DecoderFramePool {
public:
    // Makes count frames on the device; the device's createFrame errors pass on.
    DecoderFramePool(const FrameInfo& info, std::shared_ptr<const IHardwareDevice> device, std::size_t count);

    // A free frame, or an empty checkout after the timeout.
    VideoPoolCheckout checkout(std::chrono::milliseconds timeout);
    const FrameInfo& getFrameInfo() const { return m_info; }
    std::shared_ptr<const IHardwareDevice> getHardwareDevice() const { return m_device; }
    void operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn);
    void allowSwaps(bool allowed) { m_swapsAllowed = allowed; }
    bool swapsAllowed() const { return m_swapsAllowed; }
    std::size_t freeFrames() const { return m_ring->freeFrames(); }

private:
    FrameInfo m_info;
    std::shared_ptr<const IHardwareDevice> m_device;
    std::shared_ptr<VideoPoolResourceRing> m_ring;
    std::vector<IVideoFramePtr> m_frames;
    bool m_swapsAllowed = true;
};
