#pragma once

#include "IVideoFrame.h"

// Holds the locks of two frames, taken in one order for every pair whichever is the source, so
// two threads working on the same two frames in opposite directions cannot deadlock. Either frame
// may be null, and both may be the same frame (the locks are recursive).
class FrameOrderLock {
public:
    FrameOrderLock(const IVideoFrame* a, const IVideoFrame* b);
    ~FrameOrderLock();
    FrameOrderLock(const FrameOrderLock&) = delete;
    FrameOrderLock& operator=(const FrameOrderLock&) = delete;

private:
    const IVideoFrame* m_first;
    const IVideoFrame* m_second;
};
