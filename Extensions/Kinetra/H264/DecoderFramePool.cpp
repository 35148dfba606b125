#include "DecoderFramePool.h"

#include "video/Frames/FrameData.h"
#include "video/Frames/IHardwareDevice.h"

DecoderFramePool::DecoderFramePool(const FrameInfo& info, std::shared_ptr<const IHardwareDevice> device,
                                   std::size_t count, Preparation prepare)
    : m_info(info), m_device(std::move(device)), m_ring(std::make_shared<VideoPoolResourceRing>()), m_count(count),
      m_prepare(std::move(prepare))
{
}

VideoPoolCheckout DecoderFramePool::checkout(std::chrono::milliseconds timeout)
{
    VideoPoolCheckout free = m_ring->checkout(std::chrono::milliseconds(0));
    if (free)
        return free;
    {
        std::lock_guard<std::mutex> lock(m_framesMutex);
        if (m_frames.size() < m_count) {
            IVideoFramePtr frame = m_device->createFrame(FrameData(m_info));
            if (m_prepare)
                m_prepare(frame);
            m_frames.push_back(frame);
            return m_ring->lend(std::move(frame));
        }
    }
    return m_ring->checkout(timeout);
}

void DecoderFramePool::operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn)
{
    std::vector<IVideoFramePtr> frames;
    {
        std::lock_guard<std::mutex> lock(m_framesMutex);
        frames = m_frames;
    }
    for (const auto& frame : frames)
        fn(frame);
}

std::size_t DecoderFramePool::framesMade() const
{
    std::lock_guard<std::mutex> lock(m_framesMutex);
    return m_frames.size();
}
