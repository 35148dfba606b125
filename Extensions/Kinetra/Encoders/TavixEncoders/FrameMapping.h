#pragma once

#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <memory>

namespace Encoders {

// A frame mapped for reading for as long as the jobs of one encode share it; it keeps the frame
// alive, since the accessor must not outlive it. Throws as VideoFrameAccessor does.
struct FrameMapping {
    explicit FrameMapping(IVideoFramePtr mapped) : frame(std::move(mapped)), access(frame.get(), MapMode::Read, false)
    {
    }
    IVideoFramePtr frame;
    VideoFrameAccessor access;
};

} // namespace Encoders
