#include "mediaStream/receive/IceVideoMediaPlaneSink.h"

#include "mediaStream/receive/IReceiveGraph.h"
#include "mediaStream/receive/MediaControl.h"
#include "mediaStream/receive/SignalingProxy.h"
#include "mediaStream/receive/StreamNames.h"

namespace MediaStream {

IceVideoMediaPlane::IceVideoMediaPlane() : m_observers("IceVideoMediaPlane", ") ")
{
    LOG_DEBUG("IceVideoMediaPlane::ctor");
}

IceVideoMediaPlane::~IceVideoMediaPlane()
{
    LOG_DEBUG("IceVideoMediaPlane::dtor");
    unregisterAllObservers();
}

void IceVideoMediaPlane::sendData(const StreamSequence& generation, Ice::Byte sliceIndex, Ice::Byte slices,
                                  const MediaData& data, const Ice::Current&)
{
    const std::vector<long> numbers(generation.begin(), generation.end());
    for (const auto& observer : m_observers.snapshot()) {
        observer->onSendData(numbers, sliceIndex, slices, data);
    }
}

void IceVideoMediaPlane::registerObserver(const std::string& name, std::shared_ptr<IMediaPlaneObserver> observer)
{
    m_observers.add(name, std::move(observer));
}

void IceVideoMediaPlane::unregisterObserver(const std::string& name)
{
    m_observers.remove(name);
}

void IceVideoMediaPlane::unregisterAllObservers()
{
    m_observers.clear();
}

IceVideoMediaPlaneSink::IceVideoMediaPlaneSink(const std::string& planeId, Ice::ObjectAdapterPtr adapter)
    : m_adapter(std::move(adapter)), m_identity(StreamNames::identity("", planeId, "video stream id")),
      m_planeId(planeId)
{
    LOG_DEBUG("IceVideoMediaPlaneSink::ctor - PlaneId=" << planeId);
}

std::shared_ptr<IceVideoMediaPlaneSink>
IceVideoMediaPlaneSink::create(const std::string& planeId, const Ice::ObjectAdapterPtr& adapter, int sessionId)
{
    auto sink = CrestalObjectT<IceVideoMediaPlaneSink>::create(sessionId, new IceVideoMediaPlaneSink(planeId, adapter));
    sink->init(sink);
    return sink;
}

void IceVideoMediaPlaneSink::init(const std::shared_ptr<IceVideoMediaPlaneSink>& self)
{
    servePlane(m_adapter, m_servant, m_identity, "IceVideoMediaPlaneSink", self);
}

IceVideoMediaPlaneSink::~IceVideoMediaPlaneSink()
{
    LOG_DEBUG("IceVideoMediaPlaneSink::dtor");
    if (m_servant) {
        removeServant(m_adapter, m_identity, "IceVideoMediaPlaneSink::dtor");
    }
}

void IceVideoMediaPlaneSink::onSendData(const std::vector<long>& generation, unsigned int, unsigned int slices,
                                        const std::vector<unsigned char>& data)
{
    if (generation.size() > kMaxGenerationLength) {
        LOG_ERROR("IceVideoMediaPlaneSink::onSendData - unit dropped: generation of "
                  << generation.size() << " numbers, at most " << kMaxGenerationLength);
        return;
    }
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_generationMutex);
        if (generation != m_lastGeneration) {
            if (slices < 1 || slices > kMaxSlices) {
                LOG_ERROR("IceVideoMediaPlaneSink::onSendData - unit dropped: slice count " << slices << ", 1 to "
                                                                                            << kMaxSlices);
                return;
            }
            m_lastGeneration = generation;
            changed = true;
        }
    }
    if (changed) {
        if (!generation.empty()) {
            LOG_DEBUG("IceVideoMediaPlaneSink::onSendData: generation change - " << generation.front());
        }
        Crestal::CrestalRegistry::instance()->get<MediaControl>("MediaControl")->recreateVideoStream(m_id, slices);
    }
    handleMedia(data);
}

void IceVideoMediaPlaneSink::prepareForDelete()
{
    LOG_DEBUG("IceVideoMediaPlaneSink::prepareForDelete");
    if (!m_servant) {
        LOG_ERROR("IceVideoMediaPlaneSink::prepareForDelete - IceVideoMediaPlane downcast failed");
        return;
    }
    m_servant->unregisterObserver("IceVideoMediaPlaneSink");
}

void IceVideoMediaPlaneSink::handleMedia(const std::vector<unsigned char>& data)
{
    if (data.empty()) {
        return;
    }
    std::shared_ptr<IVideoSource> source;
    try {
        source = Crestal::CrestalRegistry::instance()->get<IVideoSource>(
            Crestal::CrestalRegistry::getIdName(m_id, "MorvelVideoSource"));
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("IceVideoMediaPlaneSink::handleMedia - " << e.what());
        return;
    }
    source->handleMedia(data);
}

} // namespace MediaStream
