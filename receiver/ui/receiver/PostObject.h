#pragma once

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

class QEvent;

namespace Utilities {

// The target of QApplicationPoster::postToUIThread: handles custom events on the UI thread and
// wakes the thread that posted each one. Subclasses do the work in handlePostedEvent. An object
// may be posted to again and again, also by several threads; each post waits for its own event.
class PostObject : public QObject {
    Q_OBJECT
    struct State;

public:
    // The waiting end of one post. It shares the object's state rather than pointing at the object,
    // so a thread still waiting when the object is destroyed is released instead of left on freed
    // memory.
    class Ticket {
    public:
        ~Ticket();
        // Blocks until the post's event has been handled, the post has been abandoned or the object
        // destroyed; true only when the event was handled.
        bool wait() const;
        // Ends the wait without the event, as when the UI thread's event loop has ended. Any thread.
        void abandon();
        bool isHandled() const;

    private:
        friend class PostObject;
        Ticket(std::shared_ptr<State> state, const QEvent* event) : m_state(std::move(state)), m_event(event) {}

        std::shared_ptr<State> m_state;
        const QEvent* m_event;
        // Both guarded by the state's mutex.
        bool m_handled = false;
        bool m_abandoned = false;
    };

    PostObject();
    // Releases every thread still waiting for an event of this object.
    ~PostObject() override;

    // Registers the event about to be posted to this object, so that handling it wakes the ticket's
    // waiter; call it right before posting. The event is only compared, never used. Any thread.
    std::shared_ptr<Ticket> preparePost(const QEvent* event);
    // Whether an event has been handled and none registered by preparePost is still waiting.
    bool isHandled() const;
    // Whether a thread is waiting in Ticket::wait for an event of this object, which it has posted.
    bool isAwaited() const;

protected:
    // On the UI thread; the default does nothing.
    virtual void handlePostedEvent(QEvent* event);
    void customEvent(QEvent* event) override;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Utilities
