#pragma once

#include "DataTrackerHelper.h"

namespace Utilities {

// A helper that also makes execution-time trackers with the standard windows: samples per second
// (a 1000 ms measurement window) averaged over 60000 ms.
class ExecutionDataTrackerHelper : public DataTrackerHelper {
public:
    using DataTrackerHelper::DataTrackerHelper;

    // The window, in samples, of the averager components give each execution tracker.
    static constexpr double s_defaultSampleSize = 500.0;

    // Throws Utilities::Exception "Resource is not valid" without a node.
    IDataTrackerPtr addExecutionTracker(const std::string& name, Math::IMovingAveragePtr averager, ITimerPtr timer);
};

} // namespace Utilities
