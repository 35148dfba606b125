#pragma once

#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"

#include <atomic>
#include <string>
#include <vector>

namespace PipelineTesting {

// A stream observer whose readiness the test sets; it records the chunks it sends on.
class FakeSourceObserver : public Pipeline::VideoSourceObserver {
public:
    void onStreamStarted(const StreamInfo&) override {}
    void onStreamStopped(int, const std::string&) override {}
    std::string getId() override { return "fake"; }
    void streamProduced(const Pipeline::EncodedData& chunk) override { sent.push_back(chunk.dataSize); }
    bool isReadyForNextFrame() override { return ready; }

    // The receiver asks for the next frame.
    void becomeReady()
    {
        ready = true;
        notifyReadyForNextFrame();
    }
    bool holdsCallback()
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        return static_cast<bool>(m_readyCallback);
    }

    std::atomic<bool> ready{false};
    std::vector<std::uint32_t> sent;
};

} // namespace PipelineTesting
