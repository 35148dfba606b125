/*
 * Records what a video sink sends out, so that a test thread can wait for it and then compare it.
 * Decoding threads append pictures or count feedback calls under a mutex and signal a condition
 * variable, and the test blocks in a wait function until enough has come or five seconds have
 * passed. The recorded members are public and reading them directly takes no lock, so a test first
 * stops the sink.
 */
#pragma once

#include "Extensions/Kinetra/DecodePipeline/IFeedbackController.h"
#include "utilities/Rendering/ICompositor.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/RawVideoFrame.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace DecodeTesting {

// A compositor that keeps a copy of every frame's bytes (or hands the frame to onFrame instead)
// and lists the formats the test chooses, on a raw device.
class RecordingCompositor : public ICompositor {
public:
    IHardwareDevicePtr getHardwareDevice(const SourceInfo&) const override { return device; }
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo&, bool) const override { return formats; }
    void configureScene(const SceneDescription&) override {}
    void resetScene() override {}
    void composite(const ScreenInfo& info) override
    {
        // The callback runs outside the mutex, so calls from several sinks can overlap and it must
        // do its own locking. Nothing is recorded on this path: frames stays empty and
        // waitForFrames would time out.
        if (onFrame) {
            onFrame(info);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // The cast is unchecked and holds for raw frames alone, so device has to remain one that
        // yields them.
        frames.push_back(static_cast<RawVideoFrame&>(*info.frame.get()).getBuffer());
        layouts.push_back(info.frame->getFrameInfo().pixelLayout());
        sourceIds.push_back(info.source.id);
        m_changed.notify_all();
    }
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return nullptr; }
    void lock() const override {}
    void unlock() const override {}

    // Waits up to five seconds for count frames; true when they came.
    bool waitForFrames(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return frames.size() >= count; });
    }
    std::size_t frameCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return frames.size();
    }

    IHardwareDevicePtr device = std::make_shared<RawHardwareDevice>();
    std::vector<MediaInfo> formats;
    std::function<void(const ScreenInfo&)> onFrame;
    // These three lists grow together under the mutex, so entry i of each describes the same
    // frame.
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<PixelLayout> layouts;
    std::vector<std::uint32_t> sourceIds;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Counts what the sink reports; any thread.
class RecordingFeedback : public IFeedbackController {
public:
    // Signals nobody, because the one wait in this class looks at fullScreenRequests; read
    // experiences after the sink has stopped.
    void updateExperience(std::shared_ptr<Utilities::Statistics> node, float) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++experiences;
        lastNode = std::move(node);
    }
    void requestFullScreen() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++fullScreenRequests;
        m_changed.notify_all();
    }
    bool waitForFullScreenRequests(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return fullScreenRequests >= count; });
    }
    int fullScreenRequestCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fullScreenRequests;
    }

    int experiences = 0;
    int fullScreenRequests = 0;
    std::shared_ptr<Utilities::Statistics> lastNode;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace DecodeTesting
