#include "ErrorEvent.h"

namespace Receiver {

ErrorEvent::ErrorEvent(unsigned errorId, QWidget* parent)
    : m_messageId(Messages::Id::LAST_ID), m_errorId(static_cast<int>(errorId)), m_parent(parent), m_isErrorId(true)
{
}

ErrorEvent::ErrorEvent(Messages::Id::Value messageId, QString text, QWidget* parent)
    : m_messageId(messageId), m_text(std::move(text)), m_errorId(0), m_parent(parent), m_isErrorId(false)
{
}

} // namespace Receiver
