#pragma once

#include <Ice/Initialize.h>

namespace Receiver {

// The thread hook the Ice communicator is made with; Ice calls it on each of its threads as the
// thread starts and stops. Nothing is needed there on this platform.
class IceThreadHook : public Ice::ThreadNotification {
public:
    void start() override {}
    void stop() override {}
};

} // namespace Receiver
