#pragma once

#include "receiver/session/IMediaControl.h"

namespace Receiver {

// The session's media control: the receive path's process-wide "MediaControl", found in the
// registry at every call (it exists once a session's consumer factory has made it). While there
// is none the call is logged and dropped, except startAllStreams and destroyAllStreamsForReconnect,
// which then throw the registry's Crestal::RegistryNotFoundException for the connect step that
// starts the streams to report.
class RegistryMediaControl : public IMediaControl {
public:
    // Whether the receive path's media control is registered now.
    static bool isRegistered();

    void pauseAllStreams(int sessionId) override;
    void resumeAllStreams(int sessionId) override;
    void destroyAllStreams(int sessionId) override;
    void destroyAllStreamsWithoutCommunication(int sessionId) override;
    void destroyAllStreamsForReconnect(int sessionId) override;
    void startAllStreams(int sessionId, bool withGraph) override;
    void setQuality(int sessionId, int quality) override;
};

} // namespace Receiver
