#pragma once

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
} // namespace Cxx
