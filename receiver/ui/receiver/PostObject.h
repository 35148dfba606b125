#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>

class QEvent;

namespace Utilities {

// The target of QApplicationPoster::postToUIThread: handles one custom event on the UI thread and
// then wakes the thread that posted it. Subclasses do the work in handlePostedEvent.
class PostObject : public QObject {
    Q_OBJECT
public:
    bool isHandled() const;
    // Blocks until an event has been handled. Any thread but the UI thread.
    void waitUntilHandled() const;

protected:
    // On the UI thread; the default does nothing.
    virtual void handlePostedEvent(QEvent* event);
    void customEvent(QEvent* event) override;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_handledChanged;
    bool m_handled = false;
};

} // namespace Utilities
