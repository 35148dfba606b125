#include "ConnectObject.h"

#include "receiver/session/SessionEvents.h"
#include "utilities/HandlerScope.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {

ReceiverSession::ConnectObject::ConnectObject(std::shared_ptr<EventLink> link, std::shared_ptr<Delivery> delivery)
    : m_link(std::move(link)), m_delivery(std::move(delivery))
{
}

void ReceiverSession::ConnectObject::customEvent(QEvent* event)
{
    TELVANE_ASSERT_UI_THREAD();
    ReceiverSession* session = nullptr;
    {
        // Only to read the link: the session is deleted on this thread, and not while the scope
        // below is open.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        session = m_link->session;
    }
    if (session != nullptr) {
        m_dispatching = true;
        {
            Utilities::HandlerScope scope(session);
            try {
                dispatch(*session, event);
            } catch (const std::exception& e) {
                LOG_ERROR("session event " << static_cast<int>(event->type()) << " failed: " << e.what());
            }
        }
        m_dispatching = false;
    } else {
        LOG_DEBUG("session gone; event " << static_cast<int>(event->type()) << " dropped");
    }
    {
        std::lock_guard<std::mutex> lock(m_delivery->mutex);
        m_delivery->handled = true;
    }
    m_delivery->condition.notify_all();
    if (m_deleteAfterDispatch) {
        // Taken at this level, so it waits until this handler has returned.
        deleteLater();
    }
}

bool ReceiverSession::ConnectObject::event(QEvent* event)
{
    // The poster's deleteLater, posted from its own thread, is carried out by whichever event loop
    // runs next, a nested one of this object's own dispatch included.
    if (event->type() == QEvent::DeferredDelete && m_dispatching) {
        m_deleteAfterDispatch = true;
        return true;
    }
    return QObject::event(event);
}

void ReceiverSession::ConnectObject::dispatch(ReceiverSession& session, QEvent* event)
{
    const int type = static_cast<int>(event->type());
    if (type == ConnectedEvent::_eventId) {
        session.connected(static_cast<ConnectedEvent*>(event)->size());
    } else if (type == ReconnectedEvent::_eventId) {
        session.reconnected(static_cast<ReconnectedEvent*>(event)->size());
    } else if (type == ConnectionTypeMismatchEvent::_eventId) {
        session.triggerSignalConnectionTypeMismatch();
    } else if (type == CodecTypeMismatchEvent::_eventId) {
        session.triggerSignalCodecTypeMismatch();
    } else if (type == UnableToConnectEvent::_eventId) {
        session.triggerSignalUnableToConnect();
    } else {
        session.emitSignalFromEvent(event);
    }
}

} // namespace Receiver
