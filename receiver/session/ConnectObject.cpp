#include "ConnectObject.h"

#include "receiver/session/SessionEvents.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

ReceiverSession::ConnectObject::ConnectObject(std::shared_ptr<EventLink> link, std::shared_ptr<Delivery> delivery)
    : m_link(std::move(link)), m_delivery(std::move(delivery))
{
}

void ReceiverSession::ConnectObject::customEvent(QEvent* event)
{
    {
        // Held through the dispatch: the session cannot finish going while its handler runs.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        if (m_link->session != nullptr) {
            try {
                dispatch(*m_link->session, event);
            } catch (const std::exception& e) {
                LOG_ERROR("session event " << static_cast<int>(event->type()) << " failed: " << e.what());
            }
        } else {
            LOG_DEBUG("session gone; event " << static_cast<int>(event->type()) << " dropped");
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_delivery->mutex);
        m_delivery->handled = true;
    }
    m_delivery->condition.notify_all();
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
