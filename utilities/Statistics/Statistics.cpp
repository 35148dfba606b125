#include "Statistics.h"

#include "DataTracker.h"
#include "ExecutionDataTracker.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Utilities {

Statistics::Statistics(Private, const std::string& name, const std::string& path) : NamespaceTreeNode(name, path) {}

StatisticsPtr Statistics::create(const std::string& name)
{
    return create(name, name);
}

StatisticsPtr Statistics::create(const std::string& name, std::string path)
{
    return std::make_shared<Statistics>(Private{}, name, path);
}

StatisticsPtr Statistics::createNode(const std::string& name, const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    return create(name, path);
}

std::string Statistics::delimiter()
{
    return ":";
}

DataTrackerPtr Statistics::createDataTracker(const std::string& name, Math::IMovingAveragePtr averager, ITimerPtr timer)
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    auto tracker = std::make_shared<DataTracker>(name, std::move(averager), std::move(timer));
    m_dataTrackers[name] = tracker;
    return tracker;
}

ExecutionDataTrackerPtr Statistics::createExecutionDataTracker(const std::string& name,
                                                               Math::IMovingAveragePtr averager, ITimerPtr timer,
                                                               double measurementWindowMs, double updateRateWindowMs)
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    auto tracker = std::make_shared<ExecutionDataTracker>(name, std::move(averager), std::move(timer),
                                                          measurementWindowMs, updateRateWindowMs);
    m_dataTrackers[name] = tracker;
    return tracker;
}

void Statistics::addDataTracker(IDataTrackerPtr tracker)
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    const std::string key = tracker->getId();
    m_dataTrackers[key] = std::move(tracker);
}

IDataTrackerPtr Statistics::getIDataTracker(const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    const auto it = m_dataTrackers.find(key);
    if (it == m_dataTrackers.end()) {
        throw Exception(Log::qualifiedName(__PRETTY_FUNCTION__) + " - Data tracker " + key + " not found");
    }
    return it->second;
}

DataTrackerPtr Statistics::getDataTracker(const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    DataTrackerPtr tracker = std::dynamic_pointer_cast<DataTracker>(getIDataTracker(key));
    if (!tracker) {
        throw Exception(Log::qualifiedName(__PRETTY_FUNCTION__) + " - DataTracker class for " + key + " is invalid");
    }
    return tracker;
}

bool Statistics::deleteDataTracker(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    return m_dataTrackers.erase(key) != 0;
}

Statistics::TrackerMap Statistics::getAllDataTrackers() const
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    return m_dataTrackers;
}

Statistics::TrackerMap Statistics::getTrackerTree() const
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    TrackerMap result;
    recurseGetAllDataTrackers("", result);
    return result;
}

Statistics::NodeMap Statistics::getStatisticsTree()
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    NodeMap result;
    recurseGetStatsTree("", result);
    return result;
}

void Statistics::recurseGetAllDataTrackers(const std::string& prefix, TrackerMap& result) const
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    const std::string path = makePath({prefix, getName()});
    for (const auto& entry : m_dataTrackers) {
        result[makePath({path, entry.first})] = entry.second;
    }
    // findChildren("*") hands back a copy of the direct children, taken under this node's lock.
    for (const auto& child : findChildren("*")) {
        child->recurseGetAllDataTrackers(path, result);
    }
}

void Statistics::recurseGetStatsTree(const std::string& prefix, NodeMap& result)
{
    std::lock_guard<std::recursive_mutex> lock(nodeLock());
    const std::string path = makePath({prefix, getName()});
    result[path] = shared_from_this();
    for (const auto& child : findChildren("*")) {
        child->recurseGetStatsTree(path, result);
    }
}

} // namespace Utilities
