#pragma once

#include "ICompositor.h"
#include "IRenderer.h"
#include "utilities/EnumParser.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Painter;

namespace Utilities {
namespace Rendering {

// The compositor of one session's single view. A scene of one source is shown directly: each
// frame with changes is wrapped (not copied) and handed to the renderer on the calling decode
// thread. A frame whose pixel layout the renderer does not take (NV12 for a BGRA renderer) is
// converted into a surface of the renderer's layout first; it is never handed over as it is.
// configureScene of two or more sources makes a composite buffer covering the scene, which the
// threaded subclass fills and shows.
//
// Threads: the callbacks run on the thread that configures (configured) or hands the picture over
// (changes, composited). The offset, buffer and painter are replaced by configureScene without a
// lock: callers configure only while no frame of the scene is being handed over. The local
// cursor may be replaced by the owner (UI thread) while cursor() runs on another thread.
// Failures of the renderer or the surfaces pass out as their exceptions; a callback that throws
// is logged as a warning and the operation goes on.
class SingleOutputCompositor : public ICompositor {
public:
    using Size = Utilities::Geometry::SizeT<int>;
    using Rectangle = Utilities::Geometry::Rectangle;
    using Point = Utilities::Geometry::PointT<int>;
    using CompositedCallback = std::function<void(const IRenderResourcePtr&, const Rectangle&)>;
    using ConfiguredCallback = std::function<void(const Size&)>;
    using ChangesCallback = std::function<void(const IChangeTrackerPtr&)>;

    CXX_MEMBER_ENUM(Stats, CONFIGURE_SCENE, NOTIFY_CONFIGURED, NOTIFY_COMPOSITE, NOTIFY_CHANGES, DISPLAY_COMPOSITE)

    // A scene's bounding box may be at most this many pixels a side and this many pixels in all.
    static constexpr std::int64_t kMaximumSceneSide = 32768;
    static constexpr std::int64_t kMaximumScenePixels = std::int64_t{16384} * 8192;

    // Each callback may be empty; the renderer may be empty (see the operations), the cursor too.
    SingleOutputCompositor(CompositedCallback composited, ConfiguredCallback configured, ChangesCallback changes,
                           std::shared_ptr<IRenderer> renderer, std::shared_ptr<Receiver::ILocalCursor> cursor);
    ~SingleOutputCompositor() override;
    SingleOutputCompositor(const SingleOutputCompositor&) = delete;
    SingleOutputCompositor& operator=(const SingleOutputCompositor&) = delete;

    // Empty without a renderer.
    IHardwareDevicePtr getHardwareDevice(const SourceInfo& source) const override;
    // The renderer's formats; none without a renderer.
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo& source, bool forPipeline) const override;
    // Throws Utilities::Exception, before anything changes, for a bounding box beyond the limits
    // above, and for a scene of two or more sources without a renderer or surface factory.
    void configureScene(const SceneDescription& scene) override;
    void resetScene() override;
    // Returns once the renderer has taken the frame and both callbacks have run. A frame with
    // changes while there is no renderer is dropped with an ERROR line (once per compositor).
    void composite(const ScreenInfo& info) override;
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override;
    void lock() const override;
    void unlock() const override;

    virtual const IRenderResourcePtr& compositeBuffer() const;
    virtual const std::shared_ptr<Painter>& compositePainter() const;
    virtual const std::shared_ptr<IRenderer>& renderer() const;
    virtual const Point& sourcesOffset() const;
    virtual void notifyConfigured(const Size& size);
    virtual void notifyComposited(const IRenderResourcePtr& surface, const Rectangle& extents);
    virtual void notifyChanges(const IChangeTrackerPtr& tracker);

    // The owner replaces the local cursor once the session's view exists.
    void setLocalCursor(std::shared_ptr<Receiver::ILocalCursor> cursor);
    const Utilities::ExecutionDataTrackerHelper& statistics() const { return m_statistics; }
    // Frames converted because the renderer does not take their layout.
    unsigned long convertedFrames() const;

protected:
    // The tracker set whose node other sets may hang under.
    class TrackerSet : public Utilities::ExecutionDataTrackerHelper {
    public:
        using ExecutionDataTrackerHelper::ExecutionDataTrackerHelper;
        Utilities::StatisticsPtr node() const { return m_statsNode; }
    };

    const TrackerSet& trackers() const { return m_statistics; }
    // The direct hand-over of composite.
    void compositeDirect(const ScreenInfo& info);

private:
    bool rendererTakes(const MediaInfo& media) const;
    // The frame's picture in the renderer's layout: the changed extents converted into a surface
    // kept for the purpose. Call with m_conversionMutex held.
    IRenderResourcePtr convertForRenderer(const IVideoFramePtr& frame, const Rectangle& extents);
    void reportNoRenderer();

    CompositedCallback m_composited;
    ConfiguredCallback m_configured;
    ChangesCallback m_changes;
    std::shared_ptr<IRenderer> m_renderer;
    std::shared_ptr<Receiver::ILocalCursor> m_localCursor;
    Point m_sourcesOffset{};
    IRenderResourcePtr m_compositeBuffer;
    std::shared_ptr<Painter> m_compositePainter;
    mutable std::mutex m_userLock;
    TrackerSet m_statistics;

    std::vector<MediaInfo> m_rendererFormats;
    mutable std::mutex m_conversionMutex;
    IRenderResourcePtr m_conversionSurface;
    std::shared_ptr<Painter> m_conversionPainter;
    unsigned long m_convertedFrames = 0;
    std::once_flag m_noRendererReported;
};

} // namespace Rendering
} // namespace Utilities
