#include "PostObject.h"

namespace Utilities {

bool PostObject::isHandled() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_handled;
}

void PostObject::waitUntilHandled() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_handledChanged.wait(lock, [this] { return m_handled; });
}

void PostObject::handlePostedEvent(QEvent*) {}

void PostObject::customEvent(QEvent* event)
{
    handlePostedEvent(event);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_handled = true;
    }
    m_handledChanged.notify_all();
}

} // namespace Utilities
