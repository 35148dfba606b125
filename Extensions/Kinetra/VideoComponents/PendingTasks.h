#pragma once

#include <functional>
#include <future>
#include <memory>
#include <vector>

// The tasks that the extension's asynchronous calls start are kept here until they have finished,
// so that dropping a task's future never waits for the task. Any thread; one mutex guards the list.
namespace Cxx {
namespace Internal {

class ITaskHolder {
public:
    virtual ~ITaskHolder() = default;
    // Whether the task still runs.
    virtual bool isValid() const = 0;
};

template <typename T> class TaskHolderT;

template <> class TaskHolderT<void> : public ITaskHolder {
public:
    explicit TaskHolderT(std::shared_future<void> future) : m_future(std::move(future)) {}
    // True while the future has a state that is neither deferred nor ready.
    bool isValid() const override
    {
        return m_future.valid() && m_future.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    }

private:
    std::shared_future<void> m_future;
};

// Drops the finished tasks (keeping the order of the rest), then keeps task.
void pushTask(std::shared_ptr<ITaskHolder> task);
// Drops the finished tasks; only with the list's mutex held (pushTask does so).
void clearExpiredTasks();
// A copy of the tasks kept now, in order.
std::vector<std::shared_ptr<ITaskHolder>> pendingTasks();

} // namespace Internal

// Runs task at once on a thread of its own and keeps it among the pending tasks while it runs, so
// that the caller may drop the returned future without waiting for it. What the task throws stays
// in its future.
template <typename T> std::shared_future<T> async(std::function<T()> task);
template <> std::shared_future<void> async<void>(std::function<void()> task);

} // namespace Cxx
