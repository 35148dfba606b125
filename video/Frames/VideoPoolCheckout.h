#pragma once

#include "VideoFrameFwd.h"

#include <cstddef>
#include <memory>

struct VideoPoolSlot;

// The shared handle of a frame lent out by a pool. All copies of one checkout share one state;
// when the last copy goes (on whatever thread), the frame goes back to the pool's ring if the ring
// still exists, and is simply released otherwise.
//
// The shared state is the ring's own slot for the frame, reference-counted atomically, so a
// checkout and its return allocate nothing. One handle object is not safe for concurrent
// modification, as with std::shared_ptr. swap changes the frame every copy sees without a lock.
class VideoPoolCheckout {
public:
    VideoPoolCheckout() = default;
    // A handle of the ring's when the ring exists, one of its own otherwise.
    VideoPoolCheckout(IVideoFramePtr frame, std::weak_ptr<VideoPoolResourceRing> ring);
    VideoPoolCheckout(const VideoPoolCheckout& other) noexcept;
    VideoPoolCheckout(VideoPoolCheckout&& other) noexcept : m_slot(other.m_slot) { other.m_slot = nullptr; }
    VideoPoolCheckout& operator=(const VideoPoolCheckout& other) noexcept;
    VideoPoolCheckout& operator=(VideoPoolCheckout&& other) noexcept;
    ~VideoPoolCheckout() { release(); }

    IVideoFramePtr getFrame() const;
    operator IVideoFramePtr() const { return getFrame(); }
    IVideoFrame* get() const;
    // Only on a handle with a state.
    IVideoFramePtr operator->() const;
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }

    // Exchanges the shared frame with the pointer, for every copy; nothing without a state.
    void swap(IVideoFramePtr& frame) const;
    // Gives up this handle's share now; the frame returns once no copy holds the state.
    void checkIn() { release(); }
    void lock() const;
    void unlock() const;

private:
    friend class VideoPoolRingCore;
    // Takes over the slot's first reference.
    explicit VideoPoolCheckout(VideoPoolSlot* slot) noexcept : m_slot(slot) {}
    void release() noexcept;

    VideoPoolSlot* m_slot = nullptr;
};
