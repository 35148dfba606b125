#pragma once

#include "VideoPoolCheckout.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The queue of a frame pool's free frames. Each free frame is kept as a checkout of its own; a
// frame lent out comes back through checkin when the last copy of its checkout goes.
//
// Any thread. One recursive mutex guards the queue: checkin is also entered on a thread that
// holds it, when the ring destroys its own queued checkouts. The ring must be owned by a
// std::shared_ptr (checkin throws std::bad_weak_ptr otherwise).
class VideoPoolResourceRing : public std::enable_shared_from_this<VideoPoolResourceRing> {
public:
    VideoPoolResourceRing() = default;
    ~VideoPoolResourceRing();
    VideoPoolResourceRing(const VideoPoolResourceRing&) = delete;
    VideoPoolResourceRing& operator=(const VideoPoolResourceRing&) = delete;

    // Queues the frame as a new checkout and wakes one waiter; a null frame, or one that comes
    // back while frames are being removed, is dropped.
    void checkin(IVideoFramePtr frame);
    // The first free frame as the caller's only handle, or an empty handle after the timeout.
    VideoPoolCheckout checkout(std::chrono::milliseconds timeout);
    // Destroys up to count queued checkouts from the front; their frames are not taken back.
    void removeFrames(std::size_t count);
    // Grows the ring by count frames made like its first free frame (its format, size and
    // device); false, and nothing made, when no frame is free to copy from.
    bool createFrames(std::size_t count);
    // Calls fn on each free frame, front to back, with the ring locked; fn may call the ring again.
    void operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn);
    // Whether a checkout would find a free frame now.
    bool isNextFrameReady() const;
    std::size_t freeFrames() const;

private:
    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_available;
    std::deque<VideoPoolCheckout> m_free;
    bool m_removing = false;
    int m_waiters = 0;
};
