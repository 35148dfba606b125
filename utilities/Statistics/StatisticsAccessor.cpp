/*
 * Keeps one shared accessor in s_instance and passes calls on to the Statistics root it holds.
 * Readers load the accessor and its root atomically, while s_mutex is taken just when an accessor
 * may have to be made. The queries fetch the root anew on every call, so a root swapped in by
 * Initialize is seen by the next query.
 */
#include "StatisticsAccessor.h"

#include <atomic>

namespace Utilities {

std::shared_ptr<StatisticsAccessor> StatisticsAccessor::s_instance;
std::mutex StatisticsAccessor::s_mutex;

StatisticsAccessor::StatisticsAccessor(Private, StatisticsPtr root) : m_root(std::move(root)) {}

std::shared_ptr<StatisticsAccessor> StatisticsAccessor::instance(std::string name)
{
    std::shared_ptr<StatisticsAccessor> existing = std::atomic_load(&s_instance);
    if (existing) {
        return existing;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    // Looks again under the lock, since another thread may have published an accessor between the
    // first load and here.
    existing = std::atomic_load(&s_instance);
    if (!existing) {
        // Published only once its root is in place, so no thread ever sees an accessor without one.
        existing = std::make_shared<StatisticsAccessor>(Private{}, Statistics::create(name, name));
        std::atomic_store(&s_instance, existing);
    }
    return existing;
}

void StatisticsAccessor::Initialize(std::string name)
{
    Initialize(Statistics::create(name, name));
}

void StatisticsAccessor::Initialize(StatisticsPtr root)
{
    // With no accessor yet, this makes one whose root is named Root, and the next line replaces
    // that root.
    std::shared_ptr<StatisticsAccessor> accessor = instance("Root");
    std::atomic_store(&accessor->m_root, std::move(root));
}

void StatisticsAccessor::ClearInstance()
{
    // Callers that still hold the shared pointer keep their accessor alive; the next instance()
    // builds a new one.
    std::atomic_store(&s_instance, std::shared_ptr<StatisticsAccessor>());
}

StatisticsPtr StatisticsAccessor::root() const
{
    return std::atomic_load(&m_root);
}

Statistics::TrackerMap StatisticsAccessor::getAllDataTrackers() const
{
    return root()->getTrackerTree();
}

Statistics::NodeMap StatisticsAccessor::getAllStatistics() const
{
    return root()->getStatisticsTree();
}

std::string StatisticsAccessor::delimiter()
{
    return Statistics::delimiter();
}

std::string StatisticsAccessor::makePath(const std::vector<std::string>& parts)
{
    return Statistics::makePath(parts);
}

} // namespace Utilities
