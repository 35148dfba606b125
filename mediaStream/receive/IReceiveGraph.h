#pragma once

#include "mediaStream/Observers/IVideoStreamObserver.h"

#include <memory>
#include <string>
#include <vector>

namespace MediaStream {

// The session's receive graph as media control drives it (registered per session as
// "MorvelMediaConsumer" once a graph is built; on a platform without a decoder there is none).
class IReceiveGraph {
public:
    virtual ~IReceiveGraph() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void unregisterVideoRendererAdapter() = 0;
    virtual std::shared_ptr<IVideoStreamObserver> getVideoRendererAdapterObserver() = 0;
};

// The session's video source, the graph's entry (registered per session as "MorvelVideoSource").
class IVideoSource {
public:
    virtual ~IVideoSource() = default;
    virtual void handleMedia(const std::vector<unsigned char>& unit) = 0;
    virtual void unregisterObserver(const std::string& name) = 0;
    virtual void notifyCaptureRate(int rate) = 0;
};

} // namespace MediaStream
