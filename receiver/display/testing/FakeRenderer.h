#pragma once

// A renderer without a screen, for tests of code that reads the last frame, the overlay system
// and the device of a renderer: a real overlay manager, frames in system memory, and a count of
// the repaints asked for.
#include "utilities/Rendering/IRenderer.h"
#include "utilities/Rendering/Overlays/OverlayManager.h"
#include "video/Frames/RawHardwareDevice.h"

#include <atomic>
#include <mutex>

namespace Receiver {
namespace Testing {

class FakeRenderer : public Utilities::Rendering::IRenderer {
public:
    using Quad = Utilities::Rendering::Quad;
    using ScaleMode = Utilities::Rendering::ScaleMode;

    void setLastFrame(Utilities::Rendering::IRenderResourcePtr surface)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = std::move(surface);
    }
    int repaintRequests() const { return m_repaints; }
    Utilities::Rendering::OverlayManager overlays;

    void attachToWindow(std::shared_ptr<Utilities::Rendering::IOutputView>) override {}
    void updateWithSurface(Utilities::Rendering::IRenderResourcePtr& surface, bool, bool) override
    {
        setLastFrame(surface);
    }
    void updateWithCurrentSurface() override { ++m_repaints; }
    void repaint() override {}
    // What getScaleFactor answers; setScaleFactor stores it.
    std::atomic<float> scaleFactor{1.0f};
    void setScaleFactor(float factor) override { scaleFactor = factor; }
    void setScaleMode(ScaleMode) override {}
    float getScaleFactor() override { return scaleFactor; }
    ScaleMode getScaleMode() override { return ScaleMode{}; }
    void setInterpolationMode(Utilities::Rendering::InterpolationMode) override {}
    void setViewOffset(int, int) override {}
    void addViewportOffset(int, int) override {}
    Utilities::Rendering::IOverlayManager& getOverlaySystem() override { return overlays; }
    Utilities::Rendering::ISurfaceFactoryPtr getSurfaceFactory() override { return nullptr; }
    void setVSync(bool) override {}
    void installPerformanceObserver(const std::string&,
                                    std::shared_ptr<Utilities::Rendering::IRendererPerformanceObserver>) override
    {
    }
    void removePerformanceObserver(const std::string&) override {}
    Quad getViewportQuad() override { return Quad{}; }
    bool supportsOnDemandRender() override { return true; }
    Utilities::Rendering::IRenderResourcePtr getLastFrame() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }
    IHardwareDevicePtr getHardwareDevice() override { return m_device; }
    std::vector<MediaInfo> getSupportedMediaFormats() override { return {}; }

private:
    std::mutex m_mutex;
    Utilities::Rendering::IRenderResourcePtr m_last;
    IHardwareDevicePtr m_device = std::make_shared<RawHardwareDevice>();
    std::atomic<int> m_repaints{0};
};

} // namespace Testing
} // namespace Receiver
