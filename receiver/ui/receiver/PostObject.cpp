#include "PostObject.h"

#include <map>

namespace Utilities {

struct PostObject::State {
    std::mutex mutex;
    std::condition_variable changed;
    // The events posted and not yet handled, each with the ticket that waits for it. Keyed by the
    // event itself, so an event sent to the object by anyone else wakes nobody.
    std::map<const QEvent*, Ticket*> pending;
    int waiters = 0;
    bool anyHandled = false;
    bool destroyed = false;
};

PostObject::Ticket::~Ticket()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const auto found = m_state->pending.find(m_event);
    if (found != m_state->pending.end() && found->second == this) {
        m_state->pending.erase(found);
    }
}

bool PostObject::Ticket::wait() const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    ++m_state->waiters;
    m_state->changed.wait(lock, [this] { return m_handled || m_abandoned || m_state->destroyed; });
    --m_state->waiters;
    return m_handled;
}

bool PostObject::Ticket::isHandled() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_handled;
}

void PostObject::Ticket::abandon()
{
    // The waiter may return and drop its ticket as soon as the lock is released; the state is kept
    // for the wake-up.
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        m_abandoned = true;
    }
    state->changed.notify_all();
}

PostObject::PostObject() : m_state(std::make_shared<State>()) {}

PostObject::~PostObject()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->destroyed = true;
    }
    m_state->changed.notify_all();
}

std::shared_ptr<PostObject::Ticket> PostObject::preparePost(const QEvent* event)
{
    std::shared_ptr<Ticket> ticket(new Ticket(m_state, event));
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->pending[event] = ticket.get();
    return ticket;
}

bool PostObject::isHandled() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->anyHandled && m_state->pending.empty();
}

bool PostObject::isAwaited() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->waiters > 0;
}

void PostObject::handlePostedEvent(QEvent*) {}

void PostObject::customEvent(QEvent* event)
{
    handlePostedEvent(event);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->anyHandled = true;
        const auto found = m_state->pending.find(event);
        if (found == m_state->pending.end()) {
            return;
        }
        found->second->m_handled = true;
        m_state->pending.erase(found);
    }
    m_state->changed.notify_all();
}

} // namespace Utilities
