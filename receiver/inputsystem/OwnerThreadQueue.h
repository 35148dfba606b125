#pragma once

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

namespace Receiver {

// Work handed from any thread to the thread this object lives on, run there from its event loop
// in the order it was handed over. The work itself crosses under a mutex of its own and only a
// bare wake-up goes through the Qt event queue. Work still pending when the queue is destroyed is
// dropped. Work runs inside a catch-all: its failures are logged, never reported to whoever handed
// it over.
class OwnerThreadQueue : public QObject {
    Q_OBJECT
public:
    OwnerThreadQueue();
    ~OwnerThreadQueue() override;

    // True on the thread the work runs on.
    bool isOwnerThread() const;
    // Any thread.
    void post(std::function<void()> work);

private slots:
    void runPending();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
};

} // namespace Receiver
