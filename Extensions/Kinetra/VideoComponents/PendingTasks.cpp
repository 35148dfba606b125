#include "PendingTasks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Cxx {
namespace Internal {

std::mutex g_mutex;
std::vector<std::shared_ptr<ITaskHolder>> g_pendingTasks;

void clearExpiredTasks()
{
    g_pendingTasks.erase(std::remove_if(g_pendingTasks.begin(), g_pendingTasks.end(),
                                        [](const std::shared_ptr<ITaskHolder>& task) { return !task->isValid(); }),
                         g_pendingTasks.end());
}

void pushTask(std::shared_ptr<ITaskHolder> task)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    clearExpiredTasks();
    g_pendingTasks.push_back(std::move(task));
}

std::vector<std::shared_ptr<ITaskHolder>> pendingTasks()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pendingTasks;
}

} // namespace Internal

template <> std::shared_future<void> async<void>(std::function<void()> task)
{
    std::shared_future<void> future = std::async(std::launch::async, std::move(task)).share();
    Internal::pushTask(std::make_shared<Internal::TaskHolderT<void>>(future));
    return future;
}

} // namespace Cxx
