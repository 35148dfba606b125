#include "receiver/session/VideoStreamAdapter.h"

#include "receiver/display/IDecoderState.h"
#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/session/IReceiverSession.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

VideoStreamAdapter::VideoStreamAdapter(IReceiverSession* session) : m_session(session) {}

void VideoStreamAdapter::onUpdateDataFormat(int width, int height)
{
    updateDataFormat(width, height);
}

void VideoStreamAdapter::onUpdateData(const void* data, int size)
{
    updateData(data, size);
}

void VideoStreamAdapter::updateStatistics()
{
    if (const auto statistics = m_session->getConnectionStatisticsProvider()) {
        statistics->incrementFramebufferUpdates(1);
    }
}

void VideoStreamAdapter::updateDataFormat(int width, int height)
{
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        LOG_ERROR("video frame format " << width << "x" << height << " is outside 1 .. " << kMaxSide
                                        << " a side; dropped");
        return;
    }
    if (const auto model = m_session->getDisplayModel()) {
        model->getComponent<IResolutionState>().setResolution(width, height, true);
    }
}

void VideoStreamAdapter::updateData(const void* data, int size)
{
    if (data == nullptr || size < 0) {
        LOG_ERROR("video frame of " << size << " bytes" << (data == nullptr ? " without data" : "") << "; dropped");
        return;
    }
    updateStatistics();
    if (const auto model = m_session->getDisplayModel()) {
        model->getComponent<IDecoderState>().updatePrimarySurface(static_cast<const unsigned char*>(data), size);
    }
}

} // namespace Receiver
