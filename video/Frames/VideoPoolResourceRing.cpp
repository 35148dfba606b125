#include "VideoPoolResourceRing.h"

#include "FrameData.h"
#include "IHardwareDevice.h"
#include "IVideoFrame.h"

void VideoPoolResourceRing::checkin(IVideoFramePtr frame)
{
    if (!frame)
        return;
    // A weak reference is all a handle keeps, so none is made of a shared one.
    std::weak_ptr<VideoPoolResourceRing> self = weak_from_this();
    if (self.expired())
        throw std::bad_weak_ptr();
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_removing)
        return;
    m_free.emplace_back(std::move(frame), std::move(self));
    if (m_waiters > 0)
        m_available.notify_one();
}

VideoPoolCheckout VideoPoolResourceRing::checkout(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::recursive_mutex> guard(m_mutex);
    if (m_free.empty()) {
        // Check-ins wake a waiter only when one is counted here, under the same lock.
        ++m_waiters;
        const bool available = m_available.wait_for(guard, timeout, [this] { return !m_free.empty(); });
        --m_waiters;
        if (!available)
            return VideoPoolCheckout();
    }
    VideoPoolCheckout handle = std::move(m_free.front());
    m_free.pop_front();
    return handle;
}

void VideoPoolResourceRing::removeFrames(size_t count)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_removing = true;
    for (; count > 0 && !m_free.empty(); --count)
        m_free.pop_front();
    m_removing = false;
}

bool VideoPoolResourceRing::createFrames(size_t count)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_free.empty())
        return false;
    const IVideoFramePtr model = m_free.front().getFrame();
    const FrameData data(model->getFrameInfo());
    const IHardwareDevicePtr device = model->getAttachedHardwareDevice();
    for (; count > 0; --count)
        checkin(device->createFrame(data));
    return true;
}

void VideoPoolResourceRing::operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // By index: fn may check frames in on this thread, which appends to the queue.
    for (size_t i = 0; i < m_free.size(); ++i)
        fn(m_free[i].getFrame());
}

bool VideoPoolResourceRing::isNextFrameReady() const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return !m_free.empty();
}

size_t VideoPoolResourceRing::freeFrames() const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_free.size();
}

VideoPoolResourceRing::~VideoPoolResourceRing()
{
    // The queued states find the ring gone and release their frames themselves.
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_removing = true;
    m_free.clear();
}
