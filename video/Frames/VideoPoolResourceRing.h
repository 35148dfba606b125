#pragma once

#include "VideoPoolCheckout.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class VideoPoolRingCore;

// The queue of a frame pool's free frames. Each frame has a slot of its own that its checkouts
// share; a frame lent out comes back when the last copy of its checkout goes. Checkouts take the
// first free slot, so a few frames do most of the work and stay warm; removals take the last.
//
// Any thread. A checkout and a return are a compare-and-swap each on the frame's slot; a lock is
// only taken to wait, to wake a waiter, and to add or remove frames. Checkouts outliving the ring
// keep its slots (not its frames) until they go.
class VideoPoolResourceRing {
public:
    VideoPoolResourceRing();
    ~VideoPoolResourceRing();
    VideoPoolResourceRing(const VideoPoolResourceRing&) = delete;
    VideoPoolResourceRing& operator=(const VideoPoolResourceRing&) = delete;

    // Adds the frame to the free frames and wakes the waiters; a null frame is dropped.
    void checkin(IVideoFramePtr frame);
    // The frame as a checkout of this ring, as if it had been checked in and out.
    VideoPoolCheckout lend(IVideoFramePtr frame);
    // A free frame as the caller's only handle, or an empty handle after the timeout (at once for
    // a timeout of zero).
    VideoPoolCheckout checkout(std::chrono::milliseconds timeout);
    // Releases up to count free frames; their slots take the next frames checked in.
    void removeFrames(std::size_t count);
    // Grows the ring by count frames made like a free frame (its format, size and device); false,
    // and nothing made, when no frame is free to copy from.
    bool createFrames(std::size_t count);
    // Calls fn on each free frame with that frame held back from checkouts; fn may call the ring
    // again.
    void operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn);
    // Whether a checkout would find a free frame now.
    bool isNextFrameReady() const;
    std::size_t freeFrames() const;

private:
    VideoPoolRingCore* m_core;
};
