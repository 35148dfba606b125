#pragma once

namespace Receiver {

// The media-stream receive path's control of every stream of a session. Any thread; it
// serialises its own stream table.
class IMediaControl {
public:
    virtual ~IMediaControl() = default;
    virtual void pauseAllStreams(int sessionId) = 0;
    virtual void resumeAllStreams(int sessionId) = 0;
    // The session's streams end; the sender is asked to end its side too.
    virtual void destroyAllStreams(int sessionId) = 0;
    // The session's streams end on the receiver's side alone (the sender is gone or unhealthy).
    virtual void destroyAllStreamsWithoutCommunication(int sessionId) = 0;
    virtual void startAllStreams(int sessionId, bool paused) = 0;
};

} // namespace Receiver
