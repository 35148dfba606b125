#pragma once

#include "mediaStream/receive/H264FrameData.h"
#include "mediaStream/receive/H264NalParser.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace MediaStream {

// The bounded first-in first-out queue between the Ice threads that bring encoded frames and the
// graph's source task. Frames are classified on entry (key or P frame) and never copied.
//
// Producers are Ice server threads, so a full queue never blocks them: it makes room by dropping
// the frames before the newest queued key frame, or, when an arriving key frame finds no such
// frame, everything queued; a P frame that finds no room is dropped, and so is every later P
// frame until a key frame arrives, since the decoder could not use them. Every operation takes
// the queue mutex; the three marked ones expect the caller to hold it.
class H264FrameQueue {
public:
    explicit H264FrameQueue(int capacity);
    H264FrameQueue(const H264FrameQueue& other);
    H264FrameQueue& operator=(const H264FrameQueue&) = delete;
    virtual ~H264FrameQueue();

    // False when the frame was dropped (see above); a null frame is dropped.
    virtual bool enqueueFrame(std::shared_ptr<H264FrameData> frame);
    // The oldest frame, or null; with skip, the frames before the oldest key frame go first.
    virtual std::shared_ptr<H264FrameData> popFrame(bool skip);
    // Milliseconds of video queued at `rate` frames per second; a rate below 1 counts as 1.
    virtual float calculateQueueTime(int rate);

    int getQueueSize();
    void flushQueue();
    // The frame number of the oldest queued key frame, or 0xFFFFFFFF.
    std::uint32_t getIFrameIndex();
    // Frames dropped to keep the bound since construction.
    std::uint64_t droppedFrames();

    using Frames = std::list<std::shared_ptr<H264FrameData>>;
    // Caller holds mutex().
    Frames::iterator findNonPFrame();
    std::shared_ptr<H264FrameData> eraseToFrame(Frames::iterator position);
    std::shared_ptr<H264FrameData> getFirstFrame();
    std::mutex& mutex() { return m_mutex; }

private:
    H264NalParser m_parser;
    Frames m_frames;
    // Spare list nodes, so that a steady stream allocates no nodes.
    Frames m_spare;
    std::int32_t m_capacity;
    bool m_awaitKeyFrame = false;
    std::uint64_t m_dropped = 0;
    std::mutex m_mutex;
};

} // namespace MediaStream
