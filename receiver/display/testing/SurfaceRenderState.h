#pragma once

// A render state whose renderer makes real surfaces in system memory, for tests of the components
// that draw into the primary surface: every surface handed to the renderer is counted, and the
// local cursor may be set by the test.

#include "receiver/display/testing/FakeRenderer.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "utilities/Rendering/Surfaces/SurfaceFactory.h"

#include <atomic>
#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

class SurfaceRenderer : public FakeRenderer {
public:
    Utilities::Rendering::ISurfaceFactoryPtr getSurfaceFactory() override { return m_factory; }
    void updateWithSurface(Utilities::Rendering::IRenderResourcePtr& surface, bool flag1, bool flag2) override
    {
        ++(flag1 ? batchRenders : partialRenders);
        FakeRenderer::updateWithSurface(surface, flag1, flag2);
    }
    bool supportsOnDemandRender() override { return onDemand; }

    std::atomic<int> batchRenders{0};
    std::atomic<int> partialRenders{0};
    std::atomic<bool> onDemand{true};

private:
    Utilities::Rendering::ISurfaceFactoryPtr m_factory = std::make_shared<Utilities::Rendering::SurfaceFactory>(
        std::make_shared<Utilities::Rendering::VideoFrameResourceCreationParams>(Utilities::Rendering::RawSurface, 0, 0,
                                                                                 nullptr));
};

class SurfaceRenderState : public FakeRenderState {
public:
    SurfaceRenderState(IDisplayModel* model, std::shared_ptr<SurfaceRenderer> renderer)
        : FakeRenderState(model, nullptr, "render"), renderer(std::move(renderer))
    {
    }
    std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() override { return renderer; }
    std::shared_ptr<LocalCursor> localCursor() override { return cursor; }
    bool installOverlay(const std::string& id, std::shared_ptr<Utilities::Rendering::Overlay>) override
    {
        overlays.push_back(id);
        return true;
    }

    std::shared_ptr<SurfaceRenderer> renderer;
    std::shared_ptr<LocalCursor> cursor;
    std::vector<std::string> overlays;
};

} // namespace Testing
} // namespace Receiver
