#include "mediaStream/receive/IceVideoSignalingPlaneSink.h"

#include "crestal/CrestalRegistry.h"
#include "mediaStream/receive/ReceiveGraphs.h"
#include "mediaStream/receive/SignalingProxy.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

IceVideoSignalingPlaneSink::IceVideoSignalingPlaneSink(const Ice::ObjectAdapterPtr& adapter,
                                                       const Ice::ObjectPrx& plane)
    : m_adapter(adapter)
{
    LOG_DEBUG("IceVideoSignalingPlaneSink::ctor: remote object proxy - "
              << (plane ? plane->ice_toString() : std::string()));
    m_plane = resolveSignalingPlane<IVideoSignalingPlanePrx>(plane, adapter);
}

std::shared_ptr<IceVideoSignalingPlaneSink>
IceVideoSignalingPlaneSink::create(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPrx& plane, int sessionId)
{
    return CrestalObjectT<IceVideoSignalingPlaneSink>::create(sessionId,
                                                              new IceVideoSignalingPlaneSink(adapter, plane));
}

IceVideoSignalingPlaneSink::~IceVideoSignalingPlaneSink()
{
    LOG_DEBUG("IceVideoSignalingPlaneSink::dtor");
}

void IceVideoSignalingPlaneSink::start(bool withGraph)
{
    LOG_DEBUG("IceVideoSignalingPlaneSink::start");
    if (withGraph) {
        // A caller that asks for the graph gets no stream without one: the sender is not asked to
        // push video that nothing here would take.
        std::shared_ptr<IReceiveGraph> graph;
        try {
            graph = Crestal::CrestalRegistry::instance()->get<IReceiveGraph>(
                Crestal::CrestalRegistry::getIdName(m_id, "MorvelMediaConsumer"));
        } catch (const Crestal::RegistryNotFoundException& e) {
            LOG_ERROR("IceVideoSignalingPlaneSink::start - " << e.what());
            throw;
        }
        graph->start();
    }
    m_plane->start();
}

void IceVideoSignalingPlaneSink::stop()
{
    stopPlane(m_plane);
}

void IceVideoSignalingPlaneSink::stop(std::chrono::milliseconds bound)
{
    stopPlane(m_plane->ice_invocationTimeout(static_cast<int>(bound.count())));
}

void IceVideoSignalingPlaneSink::stopPlane(const IVideoSignalingPlanePrx& plane)
{
    LOG_DEBUG("IceVideoSignalingPlaneSink::stop");
    plane->stop();
    LOG_DEBUG("IceVideoSignalingPlaneSink::stop - proxy stopped");
    std::shared_ptr<IReceiveGraph> graph;
    try {
        graph = Crestal::CrestalRegistry::instance()->get<IReceiveGraph>(
            Crestal::CrestalRegistry::getIdName(m_id, "MorvelMediaConsumer"));
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("IceVideoSignalingPlaneSink::stop - " << e.what());
        throw;
    }
    graph->stop();
    LOG_DEBUG("IceVideoSignalingPlaneSink::stop - morvel media consumer stopped");
}

void IceVideoSignalingPlaneSink::pause()
{
    LOG_DEBUG("IceVideoSignalingPlaneSink::pause");
    m_plane->pause();
}

void IceVideoSignalingPlaneSink::resume()
{
    LOG_DEBUG("IceVideoSignalingPlaneSink::resume");
    m_plane->resume();
}

void IceVideoSignalingPlaneSink::setQuality(int quality)
{
    m_plane->ice_oneway()->setQuality(quality);
}

void IceVideoSignalingPlaneSink::setFramerate(float rate)
{
    m_plane->ice_oneway()->setFramerate(rate);
}

void IceVideoSignalingPlaneSink::setCaptureRate(float rate)
{
    m_plane->ice_oneway()->setCaptureRate(rate);
}

void IceVideoSignalingPlaneSink::forceIntraFrame()
{
    m_plane->ice_oneway()->forceIntraFrame();
}

std::string IceVideoSignalingPlaneSink::getStreamProperties()
{
    try {
        return m_plane->getStreamProperties();
    } catch (const Ice::OperationNotExistException&) {
        return std::string();
    }
}

} // namespace MediaStream
