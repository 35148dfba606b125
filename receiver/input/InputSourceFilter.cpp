#include "InputSourceFilter.h"

namespace Receiver {

const boost::posix_time::time_duration InputSourceFilter::IDLE_SOURCE_TIME_PERIOD =
    boost::posix_time::microseconds(1000000);

std::shared_ptr<InputSourceFilter> InputSourceFilter::create(bool touchNoDelayMode,
                                                             boost::posix_time::time_duration switchDelay)
{
    return std::shared_ptr<InputSourceFilter>(new InputSourceFilter(touchNoDelayMode, switchDelay));
}

InputSourceFilter::InputSourceFilter(bool touchNoDelayMode, boost::posix_time::time_duration switchDelay)
    : m_touchNoDelayMode(touchNoDelayMode), m_switchDelay(switchDelay)
{
}

InputSourceFilter::~InputSourceFilter() = default;

bool InputSourceFilter::inputEvent(InputEventPtr)
{
    return false;
}

bool InputSourceFilter::isMouseEventAllowed() const
{
    return true;
}

} // namespace Receiver
