#include "mediaStream/receive/H264FramePool.h"

namespace MediaStream {

std::shared_ptr<H264FrameData> H264FramePool::acquire(const unsigned char* data, std::size_t n)
{
    std::shared_ptr<H264FrameData> frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_frames.size() && !frame; ++i) {
            auto& candidate = m_frames[(m_next + i) % m_frames.size()];
            if (candidate.use_count() == 1) {
                frame = candidate;
                m_next = (m_next + i + 1) % m_frames.size();
            }
        }
        if (!frame) {
            frame = std::make_shared<H264FrameData>();
            if (m_frames.size() < m_limit) {
                m_frames.push_back(frame);
            }
        }
    }
    frame->bytes.assign(data, data + n);
    frame->name.clear();
    frame->frameNumber = 0;
    frame->pFrame = false;
    return frame;
}

} // namespace MediaStream
