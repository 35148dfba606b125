#include "mediaStream/receive/IceNotificationSignalingPlaneSink.h"

#include "mediaStream/receive/SignalingProxy.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

IceNotificationSignalingPlaneSink::IceNotificationSignalingPlaneSink(const Ice::ObjectAdapterPtr& adapter,
                                                                     const Ice::ObjectPrx& plane)
    : m_adapter(adapter)
{
    m_plane = resolveSignalingPlane<INotificationSignalingPlanePrx>(plane, adapter);
}

std::shared_ptr<IceNotificationSignalingPlaneSink>
IceNotificationSignalingPlaneSink::create(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPrx& plane,
                                          int sessionId)
{
    return CrestalObjectT<IceNotificationSignalingPlaneSink>::create(
        sessionId, new IceNotificationSignalingPlaneSink(adapter, plane));
}

IceNotificationSignalingPlaneSink::~IceNotificationSignalingPlaneSink()
{
    LOG_DEBUG("IceNotificationSignalingPlaneSink::dtor");
}

void IceNotificationSignalingPlaneSink::start(bool)
{
    m_plane->start();
}

void IceNotificationSignalingPlaneSink::stop()
{
    m_plane->stop();
}

void IceNotificationSignalingPlaneSink::stop(std::chrono::milliseconds bound)
{
    m_plane->ice_invocationTimeout(static_cast<int>(bound.count()))->stop();
}

// The sender's notification plane is neither paused nor resumed.
void IceNotificationSignalingPlaneSink::pause() {}

void IceNotificationSignalingPlaneSink::resume() {}

} // namespace MediaStream
