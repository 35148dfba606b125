#include "mediaStream/receive/IceCursorMediaPlaneSink.h"

#include "mediaStream/receive/SignalingProxy.h"
#include "mediaStream/receive/StreamNames.h"

namespace MediaStream {

IceCursorMediaPlane::IceCursorMediaPlane() : m_observers("IceCursorMediaPlane", " ) ") {}

IceCursorMediaPlane::~IceCursorMediaPlane()
{
    LOG_DEBUG("IceCursorMediaPlane::dtor");
    unregisterAllObservers();
}

void IceCursorMediaPlane::sendData(const Cursors::ICursorShapeData& shape, const Ice::Current&)
{
    for (const auto& observer : m_observers.snapshot()) {
        observer->onSendData(shape);
    }
}

void IceCursorMediaPlane::sendPosition(Ice::Short x, Ice::Short y, const Ice::Current&)
{
    for (const auto& observer : m_observers.snapshot()) {
        observer->onSendPosition(x, y);
    }
}

void IceCursorMediaPlane::registerObserver(const std::string& name, std::shared_ptr<ICursorMediaPlaneObserver> observer)
{
    m_observers.add(name, std::move(observer));
}

void IceCursorMediaPlane::unregisterObserver(const std::string& name)
{
    m_observers.remove(name);
}

void IceCursorMediaPlane::unregisterAllObservers()
{
    m_observers.clear();
}

IceCursorMediaPlaneSink::IceCursorMediaPlaneSink(const std::string& planeId, Ice::ObjectAdapterPtr adapter)
    : m_adapter(std::move(adapter)), m_observers("IceCursorMediaPlaneSink", " ) "),
      m_identity(StreamNames::identity("", planeId, "cursor plane id")), m_planeId(planeId)
{
    LOG_DEBUG("IceCursorMediaPlaneSink::ctor - PlaneId=" << planeId);
}

std::shared_ptr<IceCursorMediaPlaneSink>
IceCursorMediaPlaneSink::create(const std::string& planeId, const Ice::ObjectAdapterPtr& adapter, int sessionId)
{
    auto sink =
        CrestalObjectT<IceCursorMediaPlaneSink>::create(sessionId, new IceCursorMediaPlaneSink(planeId, adapter));
    sink->init(sink);
    return sink;
}

void IceCursorMediaPlaneSink::init(const std::shared_ptr<IceCursorMediaPlaneSink>& self)
{
    servePlane(m_adapter, m_servant, m_identity, "IceCursorMediaPlaneSink", self);
}

IceCursorMediaPlaneSink::~IceCursorMediaPlaneSink()
{
    LOG_DEBUG("IceCursorMediaPlaneSink::dtor");
    unregisterAllObservers();
    if (m_servant) {
        removeServant(m_adapter, m_identity, "IceCursorMediaPlaneSink::dtor");
    }
}

void IceCursorMediaPlaneSink::onSendData(const Cursors::ICursorShapeData& shape)
{
    sendData(shape);
}

void IceCursorMediaPlaneSink::onSendPosition(short x, short y)
{
    sendPosition(x, y);
}

void IceCursorMediaPlaneSink::prepareForDelete()
{
    LOG_DEBUG("IceCursorMediaPlaneSink::prepareForDelete");
    if (m_servant) {
        m_servant->unregisterObserver("IceCursorMediaPlaneSink");
    }
}

void IceCursorMediaPlaneSink::registerObserver(const std::string& name, std::shared_ptr<ICursorStreamObserver> observer)
{
    m_observers.add(name, std::move(observer));
}

void IceCursorMediaPlaneSink::unregisterObserver(const std::string& name)
{
    m_observers.remove(name);
}

void IceCursorMediaPlaneSink::unregisterAllObservers()
{
    m_observers.clear();
}

void IceCursorMediaPlaneSink::sendData(const Cursors::ICursorShapeData& shape)
{
    for (const auto& observer : m_observers.snapshot()) {
        observer->onUpdateData(shape);
    }
}

void IceCursorMediaPlaneSink::sendPosition(short x, short y)
{
    for (const auto& observer : m_observers.snapshot()) {
        observer->onUpdatePosition(x, y);
    }
}

} // namespace MediaStream
