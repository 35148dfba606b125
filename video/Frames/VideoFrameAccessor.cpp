#include "VideoFrameAccessor.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

VideoFrameAccessor::VideoFrameAccessor(IVideoFrame* frame, MapMode mode, bool lock) : m_frame(frame), m_locked(false)
{
    if (m_frame == nullptr)
        throw Utilities::Exception("VideoFrameAccessor::VideoFrameAccessor - Invalid frame supplied");
    try {
        if (lock) {
            m_frame->lock();
            m_locked = true;
        }
        if (!m_frame->isMapped()) {
            m_frame->map(mode);
            m_mappedHere = true;
        }
    } catch (const std::exception&) {
        if (m_locked)
            m_frame->unlock();
        throw;
    }
}

VideoFrameAccessor::~VideoFrameAccessor()
{
    if (m_mappedHere) {
        try {
            m_frame->unmap();
        } catch (const Utilities::Exception& e) {
            LOG_ERROR("Failed to unmap the frame: " << e.what());
        }
    }
    if (m_locked)
        m_frame->unlock();
}

const FrameData& VideoFrameAccessor::readable() const
{
    return m_frame->getReadableVideoData();
}

FrameData& VideoFrameAccessor::writable()
{
    return m_frame->getWritableVideoData();
}
