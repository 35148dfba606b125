#include "mediaStream/receive/IceNotificationPlaneSink.h"

#include "mediaStream/receive/IDisplayMessage.h"
#include "mediaStream/receive/SignalingProxy.h"
#include "mediaStream/receive/StreamNames.h"

namespace MediaStream {

namespace {

// True while a box with a sender's own text is open anywhere in the process.
std::shared_ptr<std::atomic<bool>> senderTextShowing()
{
    static const auto showing = std::make_shared<std::atomic<bool>>(false);
    return showing;
}

bool knownReason(int reason)
{
    return reason >= 0 && reason <= 3;
}

} // namespace

IceNotificationPlane::IceNotificationPlane() : m_observers("IceNotificationPlane", ") ")
{
    LOG_DEBUG("IceNotificationPlane::ctor");
}

IceNotificationPlane::~IceNotificationPlane()
{
    LOG_DEBUG("IceNotificationPlane::dtor");
    unregisterAllObservers();
}

void IceNotificationPlane::notify(Ice::Int reason, const std::string& message, const Ice::Current&)
{
    LOG_DEBUG("IceNotificationPlane::notify - message=" << StreamNames::printable(message, 256)
                                                        << " reason=" << reason);
    for (const auto& observer : m_observers.snapshot()) {
        observer->onNotify(reason, message);
    }
}

void IceNotificationPlane::registerObserver(const std::string& name,
                                            std::shared_ptr<INotificationPlaneObserver> observer)
{
    m_observers.add(name, std::move(observer));
}

void IceNotificationPlane::unregisterObserver(const std::string& name)
{
    m_observers.remove(name);
}

void IceNotificationPlane::unregisterAllObservers()
{
    m_observers.clear();
}

IceNotificationPlaneSink::IceNotificationPlaneSink(const std::string& planeId, Ice::ObjectAdapterPtr adapter)
    : m_adapter(std::move(adapter)), m_identity(StreamNames::identity("", planeId, "notification plane id")),
      m_planeId(planeId)
{
}

std::shared_ptr<IceNotificationPlaneSink>
IceNotificationPlaneSink::create(const std::string& planeId, const Ice::ObjectAdapterPtr& adapter, int sessionId)
{
    auto sink =
        CrestalObjectT<IceNotificationPlaneSink>::create(sessionId, new IceNotificationPlaneSink(planeId, adapter));
    sink->init(sink);
    return sink;
}

void IceNotificationPlaneSink::init(const std::shared_ptr<IceNotificationPlaneSink>& self)
{
    servePlane(m_adapter, m_servant, m_identity, "IceNotificationPlaneSink", self);
}

IceNotificationPlaneSink::~IceNotificationPlaneSink()
{
    LOG_DEBUG("IceNotificationPlaneSink::dtor");
    if (m_servant) {
        removeServant(m_adapter, m_identity, "IceNotificationPlaneSink::dtor");
    }
}

void IceNotificationPlaneSink::prepareForDelete()
{
    if (m_servant) {
        m_servant->unregisterObserver("IceNotificationPlaneSink");
    }
}

void IceNotificationPlaneSink::onNotify(int reason, const std::string& message)
{
    notify(reason, message);
}

std::string IceNotificationPlaneSink::shownText(const std::string& message)
{
    return StreamNames::printable(message, kMaxShownLength);
}

void IceNotificationPlaneSink::notify(int reason, const std::string& message)
{
    const std::string text = shownText(message);
    LOG_DEBUG("IceNotificationPlaneSink::notify: reason(" << reason << ") \"" << text << "\"");
    std::shared_ptr<IDisplayMessage> display;
    try {
        display = Crestal::CrestalRegistry::instance()->get<IDisplayMessage>("UIDirector");
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("IceNotificationPlaneSink::notify - " << e.what());
        return;
    }
    if (knownReason(reason)) {
        display->show(reason, message, [] {});
        return;
    }
    const auto showing = senderTextShowing();
    if (showing->exchange(true)) {
        LOG_DEBUG("IceNotificationPlaneSink::notify - reason " << reason << " dropped: a sender's message is showing");
        return;
    }
    try {
        display->show(reason, text, [showing] { showing->store(false); });
    } catch (...) {
        showing->store(false);
        throw;
    }
}

} // namespace MediaStream
