#pragma once

#include "ISourceSynchronizer.h"
#include "VideoSourceObserver.h"

#include "Extensions/Kinetra/VideoComponents/UpdateMode.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Pipeline {

using ObserverList = std::vector<std::shared_ptr<VideoSourceObserver>>;
// The clock pacing decisions are taken on: the steady clock, replaceable in tests.
using PacingClock = std::function<std::chrono::steady_clock::time_point()>;

// Decides, before every frame of an encode pipeline, whether and how long to wait for the stream
// observers and whether the frame must be whole. Pacing modes: 1 pull, 2 push, 3 hybrid.
//
// Runs on the pipeline's screen thread; the callbacks it leaves with observers run on whatever
// thread makes an observer ready and hold the controller only weakly. A controller holds no lock
// of its own while it calls an observer. Always held through std::shared_ptr.
class ISourceController {
public:
    virtual ~ISourceController() = default;
    // May block; never answers NoUpdate.
    virtual UpdateMode waitForNextRequest(const ObserverList& observers) = 0;
    // Never blocks; NoUpdate means "not yet".
    virtual UpdateMode checkForNextRequest(const ObserverList& observers) = 0;
    virtual unsigned int pacingMode() = 0;
    // While set, a wait for the observers ends at once and no later wait blocks: the pipeline is
    // stopping and must not wait for a receiver that may never ask again. Any thread.
    virtual void setStopping(bool stopping) { (void)stopping; }
    virtual std::shared_ptr<ISourceSynchronizer> synchronizer() = 0;
};

} // namespace Pipeline
