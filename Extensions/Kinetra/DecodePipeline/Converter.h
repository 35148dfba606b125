#pragma once

#include "video/Frames/VideoPoolCheckout.h"

#include <memory>

class VideoFramePool;

// Converts decoded frames into frames of the compositor's format, taken from its own pool.
// Used on the sink's decode thread.
class Converter {
public:
    explicit Converter(std::shared_ptr<VideoFramePool> pool);
    // The converted frame, or an empty checkout (logged at ERROR) when no target frame was free
    // within 250 ms or the conversion failed.
    VideoPoolCheckout run(const VideoPoolCheckout& frame) const;

private:
    std::shared_ptr<VideoFramePool> m_pool;
};
