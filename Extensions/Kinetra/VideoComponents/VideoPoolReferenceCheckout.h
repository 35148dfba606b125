#pragma once

#include "video/Frames/VideoPoolCheckout.h"

#include <memory>

// A frame checked out of a pool together with the pool's reference frame, for users that build a
// new picture from the previous one. When it goes, the frame just worked on becomes the pool's
// reference and the previous reference travels back to the ring in the handle.
//
// Used by the one thread that owns the pool's reference frame. It holds the pool's reference slot
// weakly: one that outlives its pool changes nothing there and just lets its frame go.
class VideoPoolReferenceCheckout {
public:
    VideoPoolReferenceCheckout(VideoPoolCheckout frame, std::weak_ptr<IVideoFramePtr> referenceSlot);
    virtual ~VideoPoolReferenceCheckout();
    VideoPoolReferenceCheckout(const VideoPoolReferenceCheckout&) = delete;
    VideoPoolReferenceCheckout& operator=(const VideoPoolReferenceCheckout&) = delete;

    // The working frame; empty when the checkout timed out.
    virtual IVideoFramePtr getFrame() const;
    // The pool's current reference frame; empty once the pool is gone.
    virtual IVideoFramePtr getReference() const;

private:
    VideoPoolCheckout m_frame;
    std::weak_ptr<IVideoFramePtr> m_referenceSlot;
};
