#include "ExecutionDataTrackerHelper.h"

#include "ExecutionDataTracker.h"
#include "Statistics.h"
#include "utilities/SafePtr.h"

namespace Utilities {

IDataTrackerPtr ExecutionDataTrackerHelper::addExecutionTracker(const std::string& name,
                                                                Math::IMovingAveragePtr averager, ITimerPtr timer)
{
    SafePtr<StatisticsPtr> node(m_statsNode);
    IDataTrackerPtr tracker =
        node->createExecutionDataTracker(name, std::move(averager), std::move(timer), 1000.0, 60000.0);
    *this += tracker;
    return tracker;
}

} // namespace Utilities
