#pragma once

namespace MediaStream {

// The client side of one stream's signaling plane at the sender. Each call is one bounded call to
// the sender; Ice failures reach the caller.
class ISignalingPlane {
public:
    virtual ~ISignalingPlane() = default;
    virtual void start(bool withGraph) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

} // namespace MediaStream
