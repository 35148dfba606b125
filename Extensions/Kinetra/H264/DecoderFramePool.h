#pragma once

#include "video/Frames/FrameInfo.h"
#include "video/Frames/VideoPoolCheckout.h"
#include "video/Frames/VideoPoolResourceRing.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The decoder's frames of one format on one device, lent out through a VideoPoolResourceRing: a
// checkout's frame comes back by itself when its last copy goes, on whatever thread. It holds the
// part of the framework's pool the H.264 decoder uses (checkout, description, device, a walk over
// the frames) until the decoder moves onto the shared frame pool.
//
// Frames are made when a checkout finds none free, up to the pool's count: the picture size comes
// from the sender, and a stream that never yields a picture costs no frame memory.
//
// checkout from any thread; the rest on the owner's thread.
class DecoderFramePool {
public:
    using Preparation = std::function<void(const IVideoFramePtr&)>;

    // Makes no frame yet; up to count are made on the device as checkouts need them, each passed
    // to prepare (when given) before its first use.
    DecoderFramePool(const FrameInfo& info, std::shared_ptr<const IHardwareDevice> device, std::size_t count,
                     Preparation prepare = Preparation());

    // A free frame (a new one while fewer than the count exist), or an empty checkout after the
    // timeout. The device's createFrame errors pass on.
    VideoPoolCheckout checkout(std::chrono::milliseconds timeout);
    const FrameInfo& getFrameInfo() const { return m_info; }
    std::shared_ptr<const IHardwareDevice> getHardwareDevice() const { return m_device; }
    // Calls fn on each frame made so far.
    void operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn);
    void allowSwaps(bool allowed) { m_swapsAllowed = allowed; }
    bool swapsAllowed() const { return m_swapsAllowed; }
    std::size_t freeFrames() const { return m_ring->freeFrames(); }
    // Frames made so far, at most the count.
    std::size_t framesMade() const;
    std::size_t capacity() const { return m_count; }

private:
    FrameInfo m_info;
    std::shared_ptr<const IHardwareDevice> m_device;
    std::shared_ptr<VideoPoolResourceRing> m_ring;
    std::size_t m_count;
    Preparation m_prepare;
    mutable std::mutex m_framesMutex;
    std::vector<IVideoFramePtr> m_frames;
    bool m_swapsAllowed = true;
};
