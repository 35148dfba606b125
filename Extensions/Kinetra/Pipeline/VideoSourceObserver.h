#pragma once

#include "Extensions/Kinetra/VideoComponents/EncodedData.h"

#include "Extensions/Kinetra/DecodePipeline/StreamInfo.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Pipeline {

// The base of every stream observer an encode pipeline dispatches to. It keeps what pacing needs:
// whether the receiver still needs a full image, and whether it is ready for the next frame, with
// the one-shot callback that wakes a waiting pipeline when it becomes ready. Chunks pass on to
// the protocol only once the observer has been ready at least once.
//
// readyForNextFrame runs on the pipeline's screen thread, notifyReadyForNextFrame and
// requestFullVideoUpdate on the protocol's threads, onStreamProduced and onDataSent on the
// encoder's and the pipeline's. The readiness question and the storing of the callback happen
// under one mutex, and so do readiness and running the callback, so no readiness falls between
// a negative answer and the stored callback. The callback runs under that mutex: it must not call
// back into this observer.
class VideoSourceObserver {
public:
    VideoSourceObserver() = default;
    // Releases a pipeline still waiting for this observer.
    virtual ~VideoSourceObserver();
    VideoSourceObserver(const VideoSourceObserver&) = delete;
    VideoSourceObserver& operator=(const VideoSourceObserver&) = delete;

    // Answers the full-update request and clears it.
    virtual bool requiresFullUpdate();
    // True when ready now (the callback is not stored); otherwise the callback replaces any held
    // before (an empty one clears it) and runs once when the observer becomes ready.
    virtual bool readyForNextFrame(std::function<void()> callback);
    // Sent on when active; otherwise the receiver missed it and its next frame must be whole.
    virtual void onStreamProduced(const EncodedData& chunk);
    virtual void onDataSent(const std::vector<EncodedData>& chunks);
    virtual void onStreamStarted(const StreamInfo& info) = 0;
    // 0 and "Normal Stop" for a normal stop.
    virtual void onStreamStopped(int code, const std::string& text) = 0;
    virtual std::string getId() = 0;
    virtual void requestFullVideoUpdate();
    // Called by the protocol observer when the receiver asks for frames.
    virtual void notifyReadyForNextFrame();
    // The caller holds the callback mutex.
    virtual void setCallback(std::function<void()> callback);
    // Runs and clears the callback; the caller holds the callback mutex.
    virtual void notifyCallback();
    virtual void streamProduced(const EncodedData& chunk) = 0;
    virtual void updateFinished(const std::vector<EncodedData>& chunks);
    virtual bool isReadyForNextFrame() = 0;

    bool isActive() const { return m_active.load(); }

protected:
    std::atomic<bool> m_fullUpdateRequested{true};
    std::atomic<bool> m_active{false};
    std::mutex m_callbackMutex;
    std::function<void()> m_readyCallback;
};

} // namespace Pipeline
