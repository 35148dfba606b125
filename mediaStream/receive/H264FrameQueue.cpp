#include "mediaStream/receive/H264FrameQueue.h"

#include "utilities/Log/LogStream.h"

namespace MediaStream {

H264FrameQueue::H264FrameQueue(int capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

H264FrameQueue::H264FrameQueue(const H264FrameQueue& other) : m_capacity(other.m_capacity)
{
    std::lock_guard<std::mutex> lock(const_cast<H264FrameQueue&>(other).m_mutex);
    m_frames = other.m_frames;
    m_awaitKeyFrame = other.m_awaitKeyFrame;
}

H264FrameQueue::~H264FrameQueue() = default;

bool H264FrameQueue::enqueueFrame(std::shared_ptr<H264FrameData> frame)
{
    if (!frame) {
        return false;
    }
    const int length = frame->bytes.size() > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(frame->bytes.size());
    frame->pFrame = m_parser.isPFrame(frame->bytes.data(), length);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_awaitKeyFrame) {
        if (frame->pFrame) {
            ++m_dropped;
            return false;
        }
        m_awaitKeyFrame = false;
    }
    if (m_frames.size() >= static_cast<std::size_t>(m_capacity)) {
        // The newest key frame after the head: what lies before it can go without breaking decoding.
        auto key = m_frames.end();
        for (auto it = std::next(m_frames.begin()); it != m_frames.end(); ++it) {
            if (!(*it)->pFrame) {
                key = it;
            }
        }
        std::size_t before = m_frames.size();
        if (key != m_frames.end()) {
            m_spare.splice(m_spare.end(), m_frames, m_frames.begin(), key);
        } else if (!frame->pFrame) {
            m_spare.splice(m_spare.end(), m_frames);
        } else {
            m_awaitKeyFrame = true;
            ++m_dropped;
            LOG_DEBUG("H264FrameQueue::enqueueFrame - queue full (" << m_capacity
                                                                    << " frames): P frames dropped until a key frame");
            return false;
        }
        m_dropped += before - m_frames.size();
        for (auto& dropped : m_spare) {
            dropped.reset();
        }
    }
    if (m_spare.empty()) {
        m_frames.push_back(std::move(frame));
    } else {
        m_spare.front() = std::move(frame);
        m_frames.splice(m_frames.end(), m_spare, m_spare.begin());
    }
    return true;
}

std::shared_ptr<H264FrameData> H264FrameQueue::popFrame(bool skip)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frames.empty()) {
        return nullptr;
    }
    if (skip) {
        const auto key = findNonPFrame();
        if (key != m_frames.end() && key != m_frames.begin()) {
            m_dropped += static_cast<std::uint64_t>(std::distance(m_frames.begin(), key));
            eraseToFrame(key);
        }
    }
    return getFirstFrame();
}

float H264FrameQueue::calculateQueueTime(int rate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int perSecond = rate < 1 ? 1 : rate;
    return (1000.0f / static_cast<float>(perSecond)) * static_cast<float>(m_frames.size());
}

int H264FrameQueue::getQueueSize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_frames.size());
}

void H264FrameQueue::flushQueue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& frame : m_frames) {
        frame.reset();
    }
    m_spare.splice(m_spare.end(), m_frames);
}

std::uint32_t H264FrameQueue::getIFrameIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = findNonPFrame();
    return key == m_frames.end() ? 0xFFFFFFFFu : (*key)->frameNumber;
}

std::uint64_t H264FrameQueue::droppedFrames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

H264FrameQueue::Frames::iterator H264FrameQueue::findNonPFrame()
{
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        if (!(*it)->pFrame) {
            return it;
        }
    }
    return m_frames.end();
}

std::shared_ptr<H264FrameData> H264FrameQueue::eraseToFrame(Frames::iterator position)
{
    for (auto it = m_frames.begin(); it != position; ++it) {
        it->reset();
    }
    m_spare.splice(m_spare.end(), m_frames, m_frames.begin(), position);
    return position == m_frames.end() ? nullptr : *position;
}

std::shared_ptr<H264FrameData> H264FrameQueue::getFirstFrame()
{
    std::shared_ptr<H264FrameData> frame = std::move(m_frames.front());
    m_spare.splice(m_spare.end(), m_frames, m_frames.begin());
    return frame;
}

} // namespace MediaStream
