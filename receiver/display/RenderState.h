#pragma once

#include "DisplayModel.h"
#include "IRenderState.h"

#include "utilities/Geometry/Geometry.h"
#include "video/Frames/VideoFrameFwd.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace Utilities {
namespace Rendering {
class IRenderResource;
class RendererFactory;
class ThreadedSingleOutputCompositor;
} // namespace Rendering
} // namespace Utilities

namespace Receiver {

class IDisplaySession;

// The rendering objects of one session's display: the renderer chosen from
// "Experience.PreferredRenderer", the threaded compositor the video extension feeds (its three
// callbacks wired to the local cursor, the connection statistics, the resolution state and the
// "Colorizer" and "Connecting" overlays), the local cursor, the image-update switch and the view
// size the scale mode and factor ask for.
//
// Threads: construction, initialize, the setters and the size queries on the UI thread. The
// compositor's callbacks run on the thread that hands a picture over (or configures the scene);
// they reach this object through a link the destructor cuts, so a compositor the extension still
// holds after the display is gone calls nothing here. The image-update switch is atomic.
class RenderState : public IRenderState {
    Q_OBJECT

public:
    // Throws Utilities::Exception "InternalError No Renderer to create, contact Tavix Support" when
    // the factory supports no renderer at all; a renderer that fails to create is logged and the
    // next one tried, and when none can be made the state goes on without a renderer.
    RenderState(IDisplaySession& session, IDisplayModel* parent);
    // The same with a factory of the caller's (tests).
    RenderState(IDisplaySession& session, IDisplayModel* parent,
                std::unique_ptr<Utilities::Rendering::RendererFactory> factory);
    ~RenderState() override;

    // The display model's maker of this component.
    static DisplayModel::ComponentMaker maker();

    std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() override;
    std::shared_ptr<Utilities::Rendering::ICompositor> getCompositor() override;
    std::shared_ptr<LocalCursor> localCursor() override;
    bool installOverlay(const std::string& id, std::shared_ptr<Utilities::Rendering::Overlay> overlay) override;
    void setGlobalImageUpdatesEnabled(bool enabled) override;
    bool isGlobalImageUpdatesEnabled() override;
    void setVSync(bool enabled) override;
    void scheduleRender() override;
    void setScaleMode(Utilities::Rendering::ScaleMode mode) override;
    // Clamped to 0.1 .. 4.0.
    void setScaleFactor(double factor) override;
    QSize calculateDesiredViewSize(const QSize& minimumSize, const QSize& windowSize) override;
    // An empty quad without a renderer (the transforms then map nothing).
    Utilities::Rendering::Quad getViewportQuad() override;
    std::uint32_t getRemoteDisplayWidth() override;
    std::uint32_t getRemoteDisplayHeight() override;

    void onDisconnect() override;
    // Attaches the renderer to the view, applies "Experience.Renderer.Vsync", makes the local
    // cursor and hands it to the compositor.
    void initialize() override;

    QSize calculateScaleFactorViewSize(const QSize& size);
    QSize calculateScaleToWindowViewSize(const QSize& size);
    QSize calculateAspectScaleToWindowViewSize(const QSize& size);

    static constexpr double kMinimumScaleFactor = 0.1;
    static constexpr double kMaximumScaleFactor = 4.0;

private:
    struct CallbackLink {
        std::shared_mutex mutex;
        RenderState* state = nullptr;
    };

    void initRenderer(Utilities::Rendering::RendererFactory& factory);
    QSize remoteResolution();
    void onComposited(const std::shared_ptr<Utilities::Rendering::IRenderResource>& surface,
                      const Utilities::Geometry::RectangleT<int>& rect);
    void onConfigured(const Utilities::Geometry::SizeT<int>& size);
    void onChanges(const IChangeTrackerPtr& tracker);
    void reportColorizerChanges(const IChangeTrackerPtr& tracker);
    void reportFirstImage();

    IDisplaySession& m_session;
    std::shared_ptr<CallbackLink> m_link;
    std::shared_ptr<Utilities::Rendering::IRenderer> m_renderer;
    std::shared_ptr<Utilities::Rendering::ThreadedSingleOutputCompositor> m_compositor;
    std::atomic<bool> m_globalImageUpdates{true};
    std::shared_ptr<LocalCursor> m_localCursor;
};

} // namespace Receiver
