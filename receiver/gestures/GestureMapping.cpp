#include "GestureMapping.h"

#include <algorithm>

namespace Receiver {

const std::string EMPTY_ACTION_NAME = "Empty";
const std::list<Event> EMPTY_EVENT_SEQUENCE;

bool operator==(const Action& left, const Action& right)
{
    return left.Name == right.Name && left.IsToggleable == right.IsToggleable &&
           std::equal(left.EventSequence.begin(), left.EventSequence.end(), right.EventSequence.begin(),
                      right.EventSequence.end(),
                      [](const Event& a, const Event& b) { return a.Key == b.Key && a.State == b.State; });
}

bool operator!=(const Action& left, const Action& right)
{
    return !(left == right);
}

} // namespace Receiver
