#pragma once

// A renderer without a screen for compositor tests and benchmarks: it keeps every surface handed
// over (up to a bound) with a copy of its pixels when asked, makes system-memory surfaces through
// the real surface factory, and lets a test wait for a number of hand-overs without sleeping.
// A hand-over may be held (block) to stand for a slow renderer. Thread-safe.
#include "utilities/Rendering/IRenderer.h"
#include "utilities/Rendering/Overlays/OverlayManager.h"
#include "utilities/Rendering/Surfaces/SurfaceFactory.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/RawHardwareDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Utilities {
namespace Rendering {
namespace Testing {

class RecordingRenderer : public IRenderer {
public:
    struct HandOver {
        IRenderResourcePtr surface;
        IVideoFrame* frame = nullptr;
        // Handed over with the promise that its tracker names every change (updateWithChangedSurface).
        bool changesOnly = false;
    };

    // Formats the renderer takes; BGRA in system memory unless a test says otherwise.
    std::vector<MediaInfo> formats{MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
    IHardwareDevicePtr device = std::make_shared<RawHardwareDevice>();
    bool keepSurfaces = true;
    OverlayManager overlays;

    // Waits until count hand-overs happened in all (false after the bound).
    bool waitForHandOvers(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_count >= count; });
    }
    std::size_t handOvers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    std::vector<HandOver> received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // While held, updateWithSurface blocks until released.
    void hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Waits until a hand-over is blocked in a hold.
    bool waitUntilBlocked()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_blocked > 0; });
    }

    // Goes through updateWithSurface (as the interface's own form does), so that a subclass
    // hearing that hears every hand-over.
    void updateWithChangedSurface(IRenderResourcePtr& surface) override
    {
        changesOnlyCall() = true;
        updateWithSurface(surface, true, false);
    }

    void updateWithSurface(IRenderResourcePtr& surface, bool, bool) override
    {
        const bool changesOnly = changesOnlyCall();
        changesOnlyCall() = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_held) {
            ++m_blocked;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_held; });
            --m_blocked;
        }
        ++m_count;
        if (keepSurfaces && m_received.size() < 4096)
            m_received.push_back(HandOver{surface, surface ? surface->getFrame().get() : nullptr, changesOnly});
        m_changed.notify_all();
    }

    void attachToWindow(std::shared_ptr<IOutputView>) override {}
    void updateWithCurrentSurface() override {}
    void repaint() override {}
    void setScaleFactor(float factor) override { scaleFactor = factor; }
    void setScaleMode(ScaleMode mode) override { scaleMode = mode; }
    float getScaleFactor() override { return scaleFactor; }
    ScaleMode getScaleMode() override { return scaleMode; }
    void setInterpolationMode(InterpolationMode) override {}
    void setViewOffset(int, int) override {}
    void addViewportOffset(int, int) override {}
    IOverlayManager& getOverlaySystem() override { return overlays; }
    ISurfaceFactoryPtr getSurfaceFactory() override
    {
        return std::make_shared<SurfaceFactory>(
            std::make_shared<VideoFrameResourceCreationParams>(RawSurface, 0, 0, nullptr));
    }
    void setVSync(bool enabled) override { vSync = enabled; }
    void installPerformanceObserver(const std::string&, std::shared_ptr<IRendererPerformanceObserver>) override {}
    void removePerformanceObserver(const std::string&) override {}
    Quad getViewportQuad() override { return quad; }
    bool supportsOnDemandRender() override { return true; }
    IRenderResourcePtr getLastFrame() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.empty() ? nullptr : m_received.back().surface;
    }
    IHardwareDevicePtr getHardwareDevice() override { return device; }
    std::vector<MediaInfo> getSupportedMediaFormats() override { return formats; }

    float scaleFactor = 1.0f;
    ScaleMode scaleMode = ScaleFactor;
    bool vSync = false;
    Quad quad{};

private:
    // Whether the hand-over this thread is in came through updateWithChangedSurface.
    static bool& changesOnlyCall()
    {
        static thread_local bool flag = false;
        return flag;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_count = 0;
    std::size_t m_blocked = 0;
    bool m_held = false;
    std::vector<HandOver> m_received;
};

} // namespace Testing
} // namespace Rendering
} // namespace Utilities
