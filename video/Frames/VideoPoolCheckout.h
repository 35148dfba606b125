#pragma once

#include "VideoFrameFwd.h"

#include <memory>

// The shared handle of a frame lent out by a pool. All copies of one checkout share one state;
// when the last copy goes (on whatever thread), the frame goes back to the pool's ring if the ring
// still exists, and is simply released otherwise.
//
// The shared state is reference-counted atomically; one handle object is not safe for concurrent
// modification, as with std::shared_ptr. swap changes the frame every copy sees without a lock.
class VideoPoolCheckout {
public:
    VideoPoolCheckout() = default;
    VideoPoolCheckout(IVideoFramePtr frame, std::weak_ptr<VideoPoolResourceRing> ring);
    VideoPoolCheckout(const VideoPoolCheckout&) = default;
    VideoPoolCheckout(VideoPoolCheckout&&) noexcept = default;
    VideoPoolCheckout& operator=(const VideoPoolCheckout&) = default;
    VideoPoolCheckout& operator=(VideoPoolCheckout&&) noexcept = default;
    virtual ~VideoPoolCheckout() = default;

    IVideoFramePtr getFrame() const;
    operator IVideoFramePtr() const { return getFrame(); }
    IVideoFrame* get() const;
    // Only on a handle with a state.
    IVideoFramePtr operator->() const;
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }

    // Exchanges the shared frame with the pointer, for every copy; nothing without a state.
    virtual void swap(IVideoFramePtr& frame) const;
    // Gives up this handle's share now; the frame returns once no copy holds the state.
    virtual void checkIn();
    virtual void lock() const;
    virtual void unlock() const;

    struct SharedState {
        SharedState(IVideoFramePtr frame, std::weak_ptr<VideoPoolResourceRing> ring);
        ~SharedState();
        SharedState(const SharedState&) = delete;
        SharedState& operator=(const SharedState&) = delete;

        IVideoFramePtr frame;
        std::weak_ptr<VideoPoolResourceRing> ring;
    };

private:
    std::shared_ptr<SharedState> m_state;
};
