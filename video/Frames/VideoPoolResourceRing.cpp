/*
 * Forwards the ring's calls to a separately allocated core, which can stay behind when the ring
 * goes while frames are still lent out.
 */
#include "VideoPoolResourceRing.h"

#include "VideoPoolRingCore.h"

VideoPoolResourceRing::VideoPoolResourceRing() : m_core(new VideoPoolRingCore) {}

VideoPoolResourceRing::~VideoPoolResourceRing()
{
    // Closing replaces a delete, because handles still out keep pointers to slots inside the core.
    m_core->close();
}

void VideoPoolResourceRing::checkin(IVideoFramePtr frame)
{
    m_core->checkin(std::move(frame));
}

VideoPoolCheckout VideoPoolResourceRing::lend(IVideoFramePtr frame)
{
    return m_core->lend(std::move(frame));
}

VideoPoolCheckout VideoPoolResourceRing::checkout(std::chrono::milliseconds timeout)
{
    return m_core->checkout(timeout);
}

void VideoPoolResourceRing::removeFrames(std::size_t count)
{
    m_core->removeFrames(count);
}

bool VideoPoolResourceRing::createFrames(std::size_t count)
{
    return m_core->createFrames(count);
}

void VideoPoolResourceRing::operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn)
{
    m_core->operateOnFrames(fn);
}

bool VideoPoolResourceRing::isNextFrameReady() const
{
    // A snapshot: another thread may take the frame before the caller's checkout.
    return m_core->freeFrames() > 0;
}

std::size_t VideoPoolResourceRing::freeFrames() const
{
    return m_core->freeFrames();
}
