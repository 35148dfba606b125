#include "VideoPoolCheckout.h"

#include "IVideoFrame.h"
#include "VideoPoolResourceRing.h"

VideoPoolCheckout::SharedState::SharedState(IVideoFramePtr f, std::weak_ptr<VideoPoolResourceRing> r)
    : frame(std::move(f))
    , ring(std::move(r))
{
}

VideoPoolCheckout::SharedState::~SharedState()
{
    // Locking the weak reference either keeps a ring being destroyed alive until checkin returns
    // or finds it gone; a gone ring lets the frame go with this state.
    if (std::shared_ptr<VideoPoolResourceRing> owner = ring.lock())
        owner->checkin(std::move(frame));
}

VideoPoolCheckout::VideoPoolCheckout(IVideoFramePtr frame, std::weak_ptr<VideoPoolResourceRing> ring)
    : m_state(std::make_shared<SharedState>(std::move(frame), std::move(ring)))
{
}

IVideoFramePtr VideoPoolCheckout::getFrame() const
{
    return m_state ? m_state->frame : IVideoFramePtr();
}

IVideoFrame* VideoPoolCheckout::get() const
{
    return m_state ? m_state->frame.get() : nullptr;
}

IVideoFramePtr VideoPoolCheckout::operator->() const
{
    return m_state->frame;
}

void VideoPoolCheckout::swap(IVideoFramePtr& frame) const
{
    if (m_state)
        m_state->frame.swap(frame);
}

void VideoPoolCheckout::checkIn()
{
    m_state.reset();
}

void VideoPoolCheckout::lock() const
{
    if (IVideoFrame* frame = get())
        frame->lock();
}

void VideoPoolCheckout::unlock() const
{
    if (IVideoFrame* frame = get())
        frame->unlock();
}
