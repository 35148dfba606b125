#include "DataTrackerHelper.h"

#include "NullDataTracker.h"
#include "Statistics.h"
#include "StatisticsAccessor.h"
#include "utilities/Exception.h"

namespace Utilities {

namespace {
StatisticsPtr rootOrProcessRoot(StatisticsPtr root)
{
    return root ? root : StatisticsAccessor::instance("Root")->root();
}
} // namespace

DataTrackerHelper::DataTrackerHelper() : DataTrackerHelper(std::string(), nullptr) {}

DataTrackerHelper::DataTrackerHelper(const std::string& name, StatisticsPtr root)
    : m_statisticsName(name), m_statsRoot(rootOrProcessRoot(std::move(root))),
      m_nullTracker(std::make_shared<NullDataTracker>())
{
    // The name is already stored, so a node of that name under the root is first removed.
    setStatisticsName(name);
}

DataTrackerHelper::~DataTrackerHelper()
{
    dropNode();
}

void DataTrackerHelper::dropNode()
{
    if (!m_statisticsName.empty() && m_statsRoot) {
        try {
            m_statsRoot->removeChild(m_statisticsName);
        } catch (const std::exception&) {
            // A name the tree cannot hold never had a node to remove.
        }
    }
    m_statsNode.reset();
}

void DataTrackerHelper::setStatisticsName(const std::string& name)
{
    dropNode();
    m_trackers.clear();
    m_statisticsName = name;
    if (name.empty()) {
        return;
    }
    m_statsNode = m_statsRoot->addChild(name);
}

void DataTrackerHelper::setStatsRoot(StatisticsPtr root)
{
    dropNode();
    m_statsRoot = rootOrProcessRoot(std::move(root));
    if (!m_statisticsName.empty()) {
        setStatisticsName(m_statisticsName);
    } else {
        m_statsNode = m_statsRoot;
    }
}

void DataTrackerHelper::removeCreatedStats()
{
    dropNode();
}

std::string DataTrackerHelper::statisticsPath() const
{
    return m_statisticsName;
}

DataTrackerHelper& DataTrackerHelper::operator+=(IDataTrackerPtr tracker)
{
    if (!m_statsNode) {
        throw Exception("Utilities::DataTrackerHelper::operator+= - No valid stats. Missing Statistics Path");
    }
    m_statsNode->addDataTracker(tracker);
    m_trackers.push_back(std::move(tracker));
    return *this;
}

IDataTrackerPtr DataTrackerHelper::operator[](unsigned long index) const
{
    return index < m_trackers.size() ? m_trackers[index] : m_nullTracker;
}

IDataTrackerPtr DataTrackerHelper::getDataTracker(unsigned long index) const
{
    return m_trackers.at(index);
}

} // namespace Utilities
