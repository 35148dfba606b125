#pragma once

// The sending side's per-connection service (feature bit Features::RemoteService): its host starts
// it once the connection is set up and stops it before the connection goes. The host's thread.
class IRemoteService {
public:
    virtual ~IRemoteService() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
};
