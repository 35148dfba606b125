#pragma once

#include "utilities/Exception.h"

#include <string>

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
    // A reconnect's first media step: the streams of the connection before end on the receiver's
    // side alone, as destroyAllStreamsWithoutCommunication, but a media control that is not there
    // yet may throw Crestal::RegistryNotFoundException, which the step reports.
    virtual void destroyAllStreamsForReconnect(int sessionId) { destroyAllStreamsWithoutCommunication(sessionId); }
    // A media control that is not there yet may throw Crestal::RegistryNotFoundException.
    virtual void startAllStreams(int sessionId, bool paused) = 0;
    // The image quality of every video stream of the session. A media control that cannot set it
    // throws Utilities::Exception.
    virtual void setQuality(int sessionId, int quality)
    {
        throw Utilities::Exception("IMediaControl::setQuality - not supported for session " +
                                   std::to_string(sessionId) + ", quality " + std::to_string(quality));
    }
};

} // namespace Receiver
