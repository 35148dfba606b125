#include "ErrorEvent.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

ErrorEvent::ErrorEvent(unsigned errorId, QWidget* parent)
    : m_messageId(Messages::Id::LAST_ID), m_errorId(static_cast<int>(errorId)), m_parent(parent), m_isErrorId(true)
{
}

ErrorEvent::ErrorEvent(Messages::Id::Value messageId, QString text, QWidget* parent, std::function<void()> closed)
    : m_messageId(messageId), m_text(std::move(text)), m_errorId(0), m_parent(parent), m_isErrorId(false),
      m_closed(std::move(closed))
{
}

// The handler shows the box and returns once it has been answered, after which Qt frees the event;
// an event that is never delivered is freed with the application's queue. Either way the message
// is over here.
ErrorEvent::~ErrorEvent()
{
    if (m_closed) {
        try {
            m_closed();
        } catch (...) {
            LOG_ERROR("ErrorEvent: the closing action of message " << m_messageId << " failed");
        }
    }
}

} // namespace Receiver
