#include "mediaStream/receive/IceCursorSignalingPlaneSink.h"

#include "mediaStream/receive/SignalingProxy.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

IceCursorSignalingPlaneSink::IceCursorSignalingPlaneSink(const Ice::ObjectAdapterPtr& adapter,
                                                         const Ice::ObjectPrx& plane)
    : m_adapter(adapter)
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::ctor - proxy=" << (plane ? plane->ice_toString() : std::string()));
    m_plane = resolveSignalingPlane<ICursorSignalingPlanePrx>(plane, adapter);
}

std::shared_ptr<IceCursorSignalingPlaneSink>
IceCursorSignalingPlaneSink::create(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPrx& plane, int sessionId)
{
    return CrestalObjectT<IceCursorSignalingPlaneSink>::create(sessionId,
                                                               new IceCursorSignalingPlaneSink(adapter, plane));
}

IceCursorSignalingPlaneSink::~IceCursorSignalingPlaneSink()
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::dtor");
}

void IceCursorSignalingPlaneSink::start(bool)
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::start");
    m_plane->start();
}

void IceCursorSignalingPlaneSink::stop()
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::stop");
    m_plane->stop();
}

void IceCursorSignalingPlaneSink::stop(std::chrono::milliseconds bound)
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::stop");
    m_plane->ice_invocationTimeout(static_cast<int>(bound.count()))->stop();
}

void IceCursorSignalingPlaneSink::pause()
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::pause");
    m_plane->pause();
}

void IceCursorSignalingPlaneSink::resume()
{
    LOG_DEBUG("IceCursorSignalingPlaneSink::resume");
    m_plane->resume();
}

} // namespace MediaStream
