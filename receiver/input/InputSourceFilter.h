#pragma once

#include "InputEventFwd.h"

#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include <memory>

namespace Receiver {

// The router's gate for pointer input: while it is in the router the mouse and tablet paths are
// open. It would arbitrate between touch and the mouse; this platform has no touch source, so it
// consumes nothing and allows every mouse event. Immutable; any thread.
class InputSourceFilter {
public:
    // How long a source stays idle before the other may take over: one second.
    static const boost::posix_time::time_duration IDLE_SOURCE_TIME_PERIOD;

    static std::shared_ptr<InputSourceFilter> create(bool touchNoDelayMode,
                                                     boost::posix_time::time_duration switchDelay);
    virtual ~InputSourceFilter();

    // Never consumes.
    virtual bool inputEvent(InputEventPtr event);
    bool isMouseEventAllowed() const;

    bool isTouchNoDelayMode() const { return m_touchNoDelayMode; }
    boost::posix_time::time_duration switchDelay() const { return m_switchDelay; }

protected:
    InputSourceFilter(bool touchNoDelayMode, boost::posix_time::time_duration switchDelay);

private:
    bool m_touchNoDelayMode;
    boost::posix_time::time_duration m_switchDelay;
};

} // namespace Receiver
