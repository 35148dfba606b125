#pragma once

#include "IOutputView.h"
#include "IRendererPerformanceObserver.h"
#include "InterpolationMode.h"
#include "Overlays/IOverlayManager.h"
#include "Quad.h"
#include "ScaleMode.h"
#include "Surfaces/ISurfaceFactory.h"
#include "video/Frames/MediaInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace Utilities {
namespace Rendering {

// Puts a session's picture on the screen. updateWithSurface and getLastFrame may be called from
// a producer thread; everything else runs on the UI thread.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void attachToWindow(std::shared_ptr<IOutputView> view) = 0;
    // Hands the newest primary surface over; the flags are not used.
    virtual void updateWithSurface(IRenderResourcePtr& surface, bool flag1, bool flag2) = 0;
    virtual void updateWithCurrentSurface() = 0;
    virtual void repaint() = 0;
    virtual void setScaleFactor(float factor) = 0;
    virtual void setScaleMode(ScaleMode mode) = 0;
    virtual float getScaleFactor() = 0;
    virtual ScaleMode getScaleMode() = 0;
    virtual void setInterpolationMode(InterpolationMode mode) = 0;
    virtual void setViewOffset(int x, int y) = 0;
    virtual void addViewportOffset(int x, int y) = 0;
    virtual IOverlayManager& getOverlaySystem() = 0;
    // Surfaces of the current primary surface's size in system memory.
    virtual ISurfaceFactoryPtr getSurfaceFactory() = 0;
    virtual void setVSync(bool enabled) = 0;
    virtual void installPerformanceObserver(const std::string& name,
                                            std::shared_ptr<IRendererPerformanceObserver> observer) = 0;
    virtual void removePerformanceObserver(const std::string& name) = 0;
    virtual Quad getViewportQuad() = 0;
    virtual bool supportsOnDemandRender() = 0;
    virtual IRenderResourcePtr getLastFrame() = 0;
    virtual IHardwareDevicePtr getHardwareDevice() = 0;
    virtual std::vector<MediaInfo> getSupportedMediaFormats() = 0;
    // As updateWithSurface, from a producer whose surface's change tracker names every pixel that
    // changed since its previous hand-over and that is the tracker's only user during the call
    // (the compositor's direct road, each decoded frame in a surface of its own): a renderer may
    // then take only those. This one takes the whole picture.
    virtual void updateWithChangedSurface(IRenderResourcePtr& surface) { updateWithSurface(surface, true, false); }
};

using IRendererPtr = std::shared_ptr<IRenderer>;

} // namespace Rendering
} // namespace Utilities
