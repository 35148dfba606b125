#pragma once

#include <chrono>

namespace MediaStream {

// The client side of one stream's signaling plane at the sender. Each call is one bounded call to
// the sender; Ice failures reach the caller.
class ISignalingPlane {
public:
    virtual ~ISignalingPlane() = default;
    virtual void start(bool withGraph) = 0;
    virtual void stop() = 0;
    // The same stop, its call to the sender given up after `bound` (a tear-down's courtesy).
    virtual void stop(std::chrono::milliseconds bound) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

} // namespace MediaStream
