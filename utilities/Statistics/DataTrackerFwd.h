#pragma once

#include <memory>

namespace Utilities {

class IDataTracker;
class DataTracker;
class ValueTracker;
class ExecutionDataTracker;
class NullDataTracker;
class Statistics;

using IDataTrackerPtr = std::shared_ptr<IDataTracker>;
using DataTrackerPtr = std::shared_ptr<DataTracker>;
using ExecutionDataTrackerPtr = std::shared_ptr<ExecutionDataTracker>;
using StatisticsPtr = std::shared_ptr<Statistics>;

} // namespace Utilities
