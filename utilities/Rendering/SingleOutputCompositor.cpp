/*
 * Checks and measures a scene, then passes each changed frame to the renderer, converting it first
 * when its layout does not fit. configureScene works out the bounding box, makes the composite
 * buffer for two or more sources and reports the size. composite leads to compositeDirect, which
 * tells the changes callback, updates the renderer, tells the composited callback and last clears
 * the frame's change tracker. The conversion surface, its painter and the counter share
 * m_conversionMutex, while m_userLock is only for callers of lock and unlock.
 */
#include "SingleOutputCompositor.h"

#include "Surfaces/VideoFrameResource.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/Painter.h"

#include <algorithm>
#include <sstream>

namespace Utilities {
namespace Rendering {

namespace {

// The scene line is written without the logger's method part.
void logSceneBare(const SceneDescription& scene)
{
    // Checked first so that no text is built for a scene line that would not be written.
    if (!g_logger.isEnabled(Log::INFO))
        return;
    std::wostringstream text;
    text << L"Configured scene: [\n";
    for (const SourceInfo& source : scene)
        text << L"\t" << source << L"\n";
    text << L"]";
    const std::wstring wide = text.str();
    g_logger.logMessage(std::string(Log::levelWord(Log::INFO)) + std::string(wide.begin(), wide.end()) + "\n");
}

// 64-bit edges, because the difference of two int coordinates may not fit an int. checkBox has to
// accept the box before its sides are cast back to int.
struct Box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
};

// The box always holds the origin, so a single source away from it still reports the size from
// the origin.
Box boundingBox(const SceneDescription& scene)
{
    // Starts as 0, 0, 0, 0 and only grows. A source from x = 100 to 300 gives a width of 300, not
    // 200; one from -200 to 100 beside one from 0 to 500 gives left -200 and a width of 700. An
    // empty scene stays at 0 x 0.
    Box box;
    for (const SourceInfo& source : scene) {
        box.left = std::min<std::int64_t>(box.left, source.rect.left);
        box.top = std::min<std::int64_t>(box.top, source.rect.top);
        box.right = std::max<std::int64_t>(box.right, source.rect.right);
        box.bottom = std::max<std::int64_t>(box.bottom, source.rect.bottom);
    }
    return box;
}

// The sides are checked before the area, so the product is at most 32768 x 32768 and cannot
// overflow. Both kinds of limit matter: 32768 x 4096 is exactly the 134217728 pixels allowed,
// while 32768 x 4097 passes the side checks and is refused for its area.
void checkBox(const Box& box)
{
    const auto refuse = [](const std::string& text) {
        LOG_ERROR(text);
        throw Utilities::Exception(text);
    };
    const std::int64_t side = SingleOutputCompositor::kMaximumSceneSide;
    if (box.width() > side)
        refuse("Scene width " + std::to_string(box.width()) + " exceeds the limit of " + std::to_string(side));
    if (box.height() > side)
        refuse("Scene height " + std::to_string(box.height()) + " exceeds the limit of " + std::to_string(side));
    if (box.width() * box.height() > SingleOutputCompositor::kMaximumScenePixels)
        refuse("Scene area " + std::to_string(box.width()) + " x " + std::to_string(box.height()) +
               " exceeds the limit of " + std::to_string(SingleOutputCompositor::kMaximumScenePixels) + " pixels");
}

} // namespace

SingleOutputCompositor::SingleOutputCompositor(CompositedCallback composited, ConfiguredCallback configured,
                                               ChangesCallback changes, std::shared_ptr<IRenderer> renderer,
                                               std::shared_ptr<Receiver::ILocalCursor> cursor)
    : m_composited(std::move(composited)), m_configured(std::move(configured)), m_changes(std::move(changes)),
      m_renderer(std::move(renderer)), m_localCursor(std::move(cursor)), m_statistics("Compositor", nullptr)
{
    // Each stage is looked up later by its enum value, as in m_statistics[CONFIGURE_SCENE], so a
    // new stage belongs in the Stats enum rather than in a list here.
    for (Stats stage : Cxx::getParser<Stats>().getAllEnums())
        m_statistics.addExecutionTracker(Cxx::getParser<Stats>().toString(stage),
                                         std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500.0), nullptr);
    // The renderer's formats do not change; the direct path asks for every frame.
    if (m_renderer)
        m_rendererFormats = m_renderer->getSupportedMediaFormats();
}

// The painters point into their frames, so they go before the surfaces.
SingleOutputCompositor::~SingleOutputCompositor()
{
    m_conversionPainter.reset();
    m_compositePainter.reset();
}

IHardwareDevicePtr SingleOutputCompositor::getHardwareDevice(const SourceInfo&) const
{
    return m_renderer ? m_renderer->getHardwareDevice() : nullptr;
}

std::vector<MediaInfo> SingleOutputCompositor::getSupportedMediaInfo(const SourceInfo&, bool) const
{
    return m_renderer ? m_renderer->getSupportedMediaFormats() : std::vector<MediaInfo>{};
}

void SingleOutputCompositor::configureScene(const SceneDescription& scene)
{
    IDataTrackerPtr timer = m_statistics[CONFIGURE_SCENE];
    timer->startTimer();
    logSceneBare(scene);
    const Box box = boundingBox(scene);
    checkBox(box);
    const Size size{static_cast<int>(box.width()), static_cast<int>(box.height())};
    if (scene.size() >= 2) {
        // Needed only for a composed scene. A single source is configured without a renderer too,
        // and its changed frames are then dropped in compositeDirect.
        if (!m_renderer)
            throw Utilities::Exception("SingleOutputCompositor::configureScene - No renderer to compose a scene of " +
                                       std::to_string(scene.size()) + " sources");
        ISurfaceFactoryPtr factory = m_renderer->getSurfaceFactory();
        if (!factory)
            throw Utilities::Exception("SingleOutputCompositor::configureScene - The renderer has no surface factory");
        IRenderResourcePtr buffer = factory->createDataSurface();
        // Read, changed and written back, so that the attributes not set here keep what the
        // factory gave them.
        SurfaceAttributes attributes = buffer->getAttributes();
        attributes.width = static_cast<uint32_t>(size.width);
        attributes.height = static_cast<uint32_t>(size.height);
        attributes.blended = 0;
        buffer->setAttributes(attributes);
        auto painter = std::make_shared<Painter>(buffer->getFrame().get());
        if (painter->isGPUOptimized(PaintCommand::DrawFrame))
            buffer->unmap();
        // The new buffer and painter were built in locals, so an exception above leaves the
        // earlier pair in place. The old painter goes first because it points into the old
        // buffer's frame. A scene of one source does not come here and keeps whatever pair exists.
        m_compositePainter.reset();
        m_compositeBuffer = std::move(buffer);
        m_compositePainter = std::move(painter);
    }
    // The box's top-left corner, never positive because the box holds the origin: a leftmost
    // source at x = -1920 gives an x offset of -1920.
    m_sourcesOffset = Point{static_cast<int>(box.left), static_cast<int>(box.top)};
    // Stopped before the callback, whose time is counted under NOTIFY_CONFIGURED alone.
    timer->markTime();
    notifyConfigured(size);
}

void SingleOutputCompositor::resetScene() {}

// Takes the direct path whatever the scene holds and does not touch the composite buffer. A
// subclass that overrides this can still reach the direct path through compositeDirect.
void SingleOutputCompositor::composite(const ScreenInfo& info)
{
    compositeDirect(info);
}

// Compares pixel layout and component bits only, so a format with another media id still matches.
// Reading the list needs no lock, as it is filled in the constructor and not changed afterwards.
bool SingleOutputCompositor::rendererTakes(const MediaInfo& media) const
{
    return std::any_of(m_rendererFormats.begin(), m_rendererFormats.end(), [&](const MediaInfo& format) {
        return format.pixelLayout() == media.pixelLayout() && format.componentBits() == media.componentBits();
    });
}

void SingleOutputCompositor::reportNoRenderer()
{
    // Several decode threads may arrive here together; call_once lets one of them write the line.
    std::call_once(m_noRendererReported,
                   [] { LOG_ERROR("No renderer: the video frames of this session cannot be shown"); });
}

void SingleOutputCompositor::compositeDirect(const ScreenInfo& info)
{
    const IVideoFramePtr frame = info.frame.getFrame();
    if (!frame)
        return;
    // A frame without a tracker or without changes ends here: no renderer update, no callback and
    // no timing.
    const IChangeTrackerPtr tracker = frame->changeTracker();
    if (!tracker || !tracker->hasChanges())
        return;
    if (!m_renderer) {
        reportNoRenderer();
        // The changes count as handled although nothing was shown, so they do not pile up in the
        // tracker.
        tracker->clear();
        return;
    }
    // Indexes past the set (sources other than 0) give the set's null tracker: not timed.
    IDataTrackerPtr timer = m_statistics[static_cast<unsigned long>(info.source.id) + DISPLAY_COMPOSITE];
    timer->startTimer();
    // Copied now because the composited callback needs the extents after the tracker has been
    // passed to the changes callback and the renderer.
    const Rectangle extents = tracker->getChangedExtents();
    if (rendererTakes(frame->getMediaInfo())) {
        IRenderResourcePtr resource = std::make_shared<VideoFrameResource>(frame);
        notifyChanges(tracker);
        // Each frame arrives with the changes since the frame before, which this thread alone
        // touches until it clears them: the renderer may take only those.
        m_renderer->updateWithChangedSurface(resource);
        notifyComposited(resource, extents);
    } else {
        // The conversion surface is shared by every decode thread of this compositor.
        std::lock_guard<std::mutex> lock(m_conversionMutex);
        // The lock is held until the composited callback returns, so no other thread redraws the
        // shared surface while the renderer or the callback uses it. Callbacks on this path must
        // not call convertedFrames, which takes the same non-recursive mutex.
        IRenderResourcePtr resource = convertForRenderer(frame, extents);
        notifyChanges(tracker);
        m_renderer->updateWithSurface(resource, true, false);
        notifyComposited(resource, extents);
    }
    // Cleared last, since the changes callback and the renderer may still read the tracker. If the
    // renderer or the conversion throws, this line is not reached and the frame keeps its changes.
    tracker->clear();
    timer->markTime();
}

IRenderResourcePtr SingleOutputCompositor::convertForRenderer(const IVideoFramePtr& frame, const Rectangle& extents)
{
    // Also guards the next line, as front() on an empty vector is undefined.
    if (m_rendererFormats.empty())
        throw Utilities::Exception("SingleOutputCompositor::composite - The renderer takes no frame format");
    const MediaInfo wanted = m_rendererFormats.front();
    Rectangle area = extents;
    // Only the size is compared: the wanted layout comes from a list that stays the same for the
    // compositor's life.
    const bool fresh = !m_conversionSurface || m_conversionSurface->getFrame()->getWidth() != frame->getWidth() ||
                       m_conversionSurface->getFrame()->getHeight() != frame->getHeight();
    if (fresh) {
        // The painter points into the old surface's frame, so it goes before that surface is
        // replaced.
        m_conversionPainter.reset();
        IVideoFramePtr target = MediaFactory::createMedia(
            MediaId::RawMedia,
            createFrameInfo(frame->getWidth(), frame->getHeight(),
                            MediaInfo(wanted.pixelLayout(), wanted.componentBits(), MediaId::RawMedia)),
            nullptr);
        // The surface keeps the new frame alive for the painter, which gets only a raw pointer.
        m_conversionSurface = std::make_shared<VideoFrameResource>(target);
        m_conversionPainter = std::make_shared<Painter>(target.get());
        // A new surface has nothing of the earlier frames: convert all of it once.
        area = Rectangle{0, 0, static_cast<int>(frame->getWidth()), static_cast<int>(frame->getHeight())};
    }
    // Drawn at the place it came from: extents starting at 64, 32 land at 64, 32. The rest of the
    // surface keeps the pixels converted from earlier frames, which is why the changed part is
    // enough.
    m_conversionPainter->drawFrame(frame.get(), PaintOperation::Copy, area, Point{area.left, area.top});
    ++m_convertedFrames;
    return m_conversionSurface;
}

unsigned long SingleOutputCompositor::convertedFrames() const
{
    std::lock_guard<std::mutex> lock(m_conversionMutex);
    return m_convertedFrames;
}

std::shared_ptr<Receiver::ILocalCursor> SingleOutputCompositor::cursor() const
{
    // Pairs with the atomic_store in setLocalCursor. Access to the pointer after construction has
    // to go through these functions, as a plain read beside a store is a data race.
    return std::atomic_load(&m_localCursor);
}

void SingleOutputCompositor::setLocalCursor(std::shared_ptr<Receiver::ILocalCursor> cursor)
{
    std::atomic_store(&m_localCursor, std::move(cursor));
}

// For callers that need several steps to hold together; the operations in this class do not take
// this mutex. It is not recursive, and the thread that locked it must be the one to call unlock.
void SingleOutputCompositor::lock() const
{
    m_userLock.lock();
}

void SingleOutputCompositor::unlock() const
{
    m_userLock.unlock();
}

// Null until a scene of two or more sources has been configured. The result refers to the member
// itself, so a later configureScene changes what the caller sees; copy the pointer to keep the
// buffer.
const IRenderResourcePtr& SingleOutputCompositor::compositeBuffer() const
{
    return m_compositeBuffer;
}

const std::shared_ptr<Painter>& SingleOutputCompositor::compositePainter() const
{
    return m_compositePainter;
}

const std::shared_ptr<IRenderer>& SingleOutputCompositor::renderer() const
{
    return m_renderer;
}

const SingleOutputCompositor::Point& SingleOutputCompositor::sourcesOffset() const
{
    return m_sourcesOffset;
}

namespace {

// Runs the callback between its tracker's start and stop; a callback that throws leaves the
// tracker unstopped and is logged as a warning.
template <typename Callback, typename... Args>
void notify(const Callback& callback, const IDataTrackerPtr& timer, const Args&... args)
{
    // An empty callback is left out of the timing as well, so it adds no zero samples.
    if (!callback)
        return;
    timer->startTimer();
    try {
        callback(args...);
    } catch (const std::exception& error) {
        // Only exceptions derived from std::exception stop here; anything else that is thrown
        // passes on to the caller of the operation.
        LOG_WARN(error.what());
        return;
    }
    timer->markTime();
}

} // namespace

void SingleOutputCompositor::notifyConfigured(const Size& size)
{
    notify(m_configured, m_statistics[NOTIFY_CONFIGURED], size);
}

void SingleOutputCompositor::notifyComposited(const IRenderResourcePtr& surface, const Rectangle& extents)
{
    notify(m_composited, m_statistics[NOTIFY_COMPOSITE], surface, extents);
}

void SingleOutputCompositor::notifyChanges(const IChangeTrackerPtr& tracker)
{
    notify(m_changes, m_statistics[NOTIFY_CHANGES], tracker);
}

} // namespace Rendering
} // namespace Utilities
