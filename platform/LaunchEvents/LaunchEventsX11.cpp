#include "platform/LaunchEvents/LaunchEvents.h"

namespace Platform {

// An X11 desktop starts a program with its file on the command line: it sends no activation and
// no file-open event, so there is nothing to wait for.
std::chrono::milliseconds launchActivationWait()
{
    return std::chrono::milliseconds(0);
}

} // namespace Platform
