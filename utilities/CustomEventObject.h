#pragma once

#include <QObject>

#include <memory>

class QEvent;

namespace Utilities {

// A request whose work must run on the UI thread while the requesting thread waits for it. The
// requester makes the object, hands it an event through CustomEventInvoker::invoke and calls wait();
// on the UI thread customEvent runs customEvent_ (the work) and raises the done flag, also when the
// work threw (the exception is swallowed there).
//
// Threads: customEvent runs on the UI thread, wait on the requester's; the done flag is atomic. The
// object must outlive the wait and must not be destroyed while the UI thread is delivering its event.
class CustomEventObject : public QObject {
    Q_OBJECT
public:
    CustomEventObject();
    ~CustomEventObject() override;

    // Runs the work for a posted or handed-over event and raises the done flag. UI thread.
    void customEvent(QEvent* event) override;
    virtual void customEvent_(QEvent* event) = 0;
    // Returns once the done flag is raised, checking at least every 80 ms. Gives up, returning false,
    // when the work can no longer run: there is no Qt application, it is being destroyed, or its
    // event loop ends while waiting. True when the work has run. Never on the UI thread (there the
    // work has already run inline, and this returns at once).
    virtual bool wait();

    bool isDone() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Utilities
