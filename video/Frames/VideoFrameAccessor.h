#pragma once

#include "IVideoFrame.h"

// Scoped access to a frame's pixels: maps the frame for its own life unless it was mapped already
// (then it keeps the mode it was mapped in) and, with the lock flag, holds the frame's recursive
// lock as long. The frame must outlast the accessor.
//
// Throws Utilities::Exception "Invalid frame supplied" for a null frame; a failing map releases
// the lock taken and passes on. A failing unmap at the end is logged, not passed on.
class VideoFrameAccessor {
public:
    VideoFrameAccessor(IVideoFrame* frame, MapMode mode, bool lock);
    virtual ~VideoFrameAccessor();
    VideoFrameAccessor(const VideoFrameAccessor&) = delete;
    VideoFrameAccessor& operator=(const VideoFrameAccessor&) = delete;

    virtual const FrameData& readable() const;
    // Throws when the frame is mapped for reading only.
    virtual FrameData& writable();

private:
    IVideoFrame* m_frame;
    bool m_mappedHere = false;
    bool m_locked;
};
