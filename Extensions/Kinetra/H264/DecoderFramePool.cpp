#include "DecoderFramePool.h"

#include "video/Frames/FrameData.h"
#include "video/Frames/IHardwareDevice.h"

DecoderFramePool::DecoderFramePool(const FrameInfo& info, std::shared_ptr<const IHardwareDevice> device,
                                   std::size_t count)
    : m_info(info), m_device(std::move(device)), m_ring(std::make_shared<VideoPoolResourceRing>())
{
    for (std::size_t i = 0; i < count; ++i) {
        IVideoFramePtr frame = m_device->createFrame(FrameData(m_info));
        m_frames.push_back(frame);
        m_ring->checkin(std::move(frame));
    }
}

VideoPoolCheckout DecoderFramePool::checkout(std::chrono::milliseconds timeout)
{
    return m_ring->checkout(timeout);
}

void DecoderFramePool::operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn)
{
    for (const auto& frame : m_frames)
        fn(frame);
}
