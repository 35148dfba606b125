#include "NullDataTracker.h"

namespace Utilities {

NullDataTracker::NullDataTracker() : IDataTracker("NullDataTracker", nullptr, nullptr) {}

void NullDataTracker::startTimer() {}

std::string NullDataTracker::getId() const
{
    return "NullDataTracker";
}

double NullDataTracker::getAverage()
{
    return 0.0;
}

double NullDataTracker::getMaximumAverage()
{
    return 0.0;
}

double NullDataTracker::getUpdateRate()
{
    return 0.0;
}

void NullDataTracker::clear() {}

} // namespace Utilities
