#include "Converter.h"

#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "video/Frames/IVideoFrame.h"

#include <chrono>

Converter::Converter(std::shared_ptr<VideoFramePool> pool) : m_pool(std::move(pool)) {}

VideoPoolCheckout Converter::run(const VideoPoolCheckout& frame) const
{
    try {
        VideoPoolCheckout target = m_pool->checkout(std::chrono::milliseconds(250));
        if (!target)
            throw Utilities::Exception("no free frame in the conversion pool within 250 ms");
        frame->convertFrame(target.getFrame());
        return target;
    } catch (const std::exception& e) {
        LOG_ERROR("Failed to convert the frame. Reason: " << e.what());
        return VideoPoolCheckout();
    }
}
