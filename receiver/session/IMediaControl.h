#pragma once

namespace Receiver {

// The media-stream receive path's control of every stream of a session. Any thread; it
// serialises its own stream table.
class IMediaControl {
public:
    virtual ~IMediaControl() = default;
    virtual void pauseAllStreams(int sessionId) = 0;
    virtual void resumeAllStreams(int sessionId) = 0;
    // Drops the receiver's side of every stream of the session; nothing is sent to the sender.
    virtual void destroyAllStreamsWithoutCommunication(int sessionId) = 0;
};

} // namespace Receiver
