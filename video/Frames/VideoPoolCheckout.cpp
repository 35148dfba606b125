/*
 * Counts the handles that share a lent frame's slot. Construction has a live ring lend the frame
 * and otherwise makes a slot that belongs to no ring; copies add a reference, moves carry it over,
 * and release passes the slot to the ring core with the last one.
 */
#include "VideoPoolCheckout.h"

#include "IVideoFrame.h"
#include "VideoPoolResourceRing.h"
#include "VideoPoolRingCore.h"

VideoPoolCheckout::VideoPoolCheckout(IVideoFramePtr frame, std::weak_ptr<VideoPoolResourceRing> ring)
{
    if (std::shared_ptr<VideoPoolResourceRing> owner = ring.lock()) {
        *this = owner->lend(std::move(frame));
        return;
    }
    m_slot = new VideoPoolSlot;
    m_slot->frame = std::move(frame);
    m_slot->refs.store(1, std::memory_order_relaxed);
    m_slot->state.store(VideoPoolSlot::Alone, std::memory_order_relaxed);
}

VideoPoolCheckout::VideoPoolCheckout(const VideoPoolCheckout& other) noexcept : m_slot(other.m_slot)
{
    if (m_slot)
        m_slot->refs.fetch_add(1, std::memory_order_relaxed);
}

VideoPoolCheckout& VideoPoolCheckout::operator=(const VideoPoolCheckout& other) noexcept
{
    // Taking the new reference before dropping the old one keeps the slot alive when both handles
    // share it, self-assignment included.
    if (other.m_slot)
        other.m_slot->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    m_slot = other.m_slot;
    return *this;
}

VideoPoolCheckout& VideoPoolCheckout::operator=(VideoPoolCheckout&& other) noexcept
{
    // On a self-move, release would clear the very pointer that is read next, and the share would
    // be lost.
    if (this != &other) {
        release();
        m_slot = other.m_slot;
        other.m_slot = nullptr;
    }
    return *this;
}

void VideoPoolCheckout::release() noexcept
{
    VideoPoolSlot* slot = m_slot;
    if (!slot)
        return;
    m_slot = nullptr;
    // A count of one is this handle alone, and nobody else can add to it: the usual last return
    // needs no decrement.
    if (slot->refs.load(std::memory_order_acquire) != 1 && slot->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    VideoPoolRingCore::giveBack(slot);
}

IVideoFramePtr VideoPoolCheckout::getFrame() const
{
    // The returned pointer keeps the frame alive but not checked out: after the last handle goes,
    // the ring may lend the same frame again.
    return m_slot ? m_slot->frame : IVideoFramePtr();
}

IVideoFrame* VideoPoolCheckout::get() const
{
    return m_slot ? m_slot->frame.get() : nullptr;
}

IVideoFramePtr VideoPoolCheckout::operator->() const
{
    return m_slot->frame;
}

void VideoPoolCheckout::swap(IVideoFramePtr& frame) const
{
    if (m_slot)
        m_slot->frame.swap(frame);
}

void VideoPoolCheckout::lock() const
{
    if (IVideoFrame* frame = get())
        frame->lock();
}

void VideoPoolCheckout::unlock() const
{
    // The frame is read anew here, so a swap between lock and unlock would unlock a different
    // frame from the one locked.
    if (IVideoFrame* frame = get())
        frame->unlock();
}
