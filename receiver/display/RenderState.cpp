#include "RenderState.h"
#include "ViewWidget.h"

#include "ColorizerOverlay.h"
#include "DisplayOutputView.h"
#include "IDisplaySession.h"
#include "IResolutionState.h"
#include "LocalCursor.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/IRenderer.h"
#include "utilities/Rendering/RendererFactory.h"
#include "utilities/Rendering/ThreadedSingleOutputCompositor.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "video/Frames/IChangeTracker.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Receiver {

using Utilities::Rendering::IRenderResource;
using Utilities::Rendering::OverlayPtr;

namespace {

// An overlay that is not installed counts as an inactive one.
OverlayPtr findOverlay(Utilities::Rendering::IOverlayManager& overlays, const char* id)
{
    try {
        return overlays.getOverlay(id);
    } catch (const std::exception&) {
        return nullptr;
    }
}

template <typename T> bool readSetting(const char* key, T& value)
{
    try {
        return Cxx::Internal::fromString<T>()(value, PropertiesGlobalAccessor::Properties()->getPropertyValue(key));
    } catch (const std::exception& error) {
        LOG_WARN(key << " is not readable: " << error.what());
        return false;
    }
}

// Nearest integer with halves going up, kept inside int.
int scaled(int length, double factor)
{
    const double value = std::floor(static_cast<double>(length) * factor + 0.5);
    if (!(value > 0.0))
        return 0;
    return value >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(value);
}

} // namespace

RenderState::RenderState(IDisplaySession& session, IDisplayModel* parent)
    : RenderState(session, parent, std::make_unique<Utilities::Rendering::RendererFactory>(false))
{
}

RenderState::RenderState(IDisplaySession& session, IDisplayModel* parent,
                         std::unique_ptr<Utilities::Rendering::RendererFactory> factory)
    : IRenderState(parent), m_session(session), m_link(std::make_shared<CallbackLink>())
{
    m_link->state = this;
    initRenderer(*factory);
}

RenderState::~RenderState()
{
    {
        std::unique_lock<std::shared_mutex> lock(m_link->mutex);
        m_link->state = nullptr;
    }
    // The extension may keep the compositor; it must not keep a cursor that refers to this state.
    if (m_compositor)
        m_compositor->setLocalCursor(nullptr);
    std::atomic_store(&m_localCursor, std::shared_ptr<LocalCursor>());
}

DisplayModel::ComponentMaker RenderState::maker()
{
    return [](IDisplaySession& session, IDisplayModel* model) -> IDisplayModelComponent* {
        return new RenderState(session, model);
    };
}

void RenderState::initRenderer(Utilities::Rendering::RendererFactory& factory)
{
    std::vector<std::string> names;
    readSetting("Experience.PreferredRenderer", names);
    const std::vector<Utilities::Rendering::RendererTypes> types = factory.getSupportedRenderers(names);
    if (types.empty())
        throw Utilities::Exception("InternalError No Renderer to create, contact Tavix Support");
    for (const auto type : types) {
        try {
            m_renderer = factory.getRenderer(type, nullptr);
            break;
        } catch (const std::exception& error) {
            LOG_INFO("Unable to create renderer: " << factory.getNameForType(type) << ", reason: " << error.what());
        }
    }
    // Each callback reaches this state through the link, never after the destructor has cut it.
    const std::shared_ptr<CallbackLink> link = m_link;
    m_compositor = std::make_shared<Utilities::Rendering::ThreadedSingleOutputCompositor>(
        [link](const std::shared_ptr<IRenderResource>& surface, const Utilities::Geometry::RectangleT<int>& rect) {
            std::shared_lock<std::shared_mutex> lock(link->mutex);
            if (link->state)
                link->state->onComposited(surface, rect);
        },
        [link](const Utilities::Geometry::SizeT<int>& size) {
            std::shared_lock<std::shared_mutex> lock(link->mutex);
            if (link->state)
                link->state->onConfigured(size);
        },
        [link](const IChangeTrackerPtr& tracker) {
            std::shared_lock<std::shared_mutex> lock(link->mutex);
            if (link->state)
                link->state->onChanges(tracker);
        },
        m_renderer, nullptr);
}

std::shared_ptr<Utilities::Rendering::IRenderer> RenderState::getRenderer()
{
    return m_renderer;
}

std::shared_ptr<Utilities::Rendering::ICompositor> RenderState::getCompositor()
{
    return m_compositor;
}

std::shared_ptr<LocalCursor> RenderState::localCursor()
{
    return std::atomic_load(&m_localCursor);
}

bool RenderState::installOverlay(const std::string& id, std::shared_ptr<Utilities::Rendering::Overlay> overlay)
{
    if (!m_renderer)
        return false;
    try {
        m_renderer->getOverlaySystem().installOverlay(id, std::move(overlay));
        return true;
    } catch (...) {
        return false;
    }
}

void RenderState::setGlobalImageUpdatesEnabled(bool enabled)
{
    m_globalImageUpdates.store(enabled);
}

bool RenderState::isGlobalImageUpdatesEnabled()
{
    return m_globalImageUpdates.load();
}

void RenderState::setVSync(bool enabled)
{
    if (m_renderer)
        m_renderer->setVSync(enabled);
}

void RenderState::scheduleRender()
{
    emit signalRender();
}

void RenderState::setScaleMode(Utilities::Rendering::ScaleMode mode)
{
    if (!m_renderer)
        return;
    m_renderer->setScaleMode(mode);
    emit signalUpdateViewPort();
}

void RenderState::setScaleFactor(double factor)
{
    if (!m_renderer)
        return;
    // Written so that a factor that is not a number takes the lower bound.
    if (!(factor >= kMinimumScaleFactor))
        factor = kMinimumScaleFactor;
    else if (factor > kMaximumScaleFactor)
        factor = kMaximumScaleFactor;
    m_renderer->setScaleFactor(static_cast<float>(factor));
    emit signalUpdateViewPort();
}

QSize RenderState::remoteResolution()
{
    return getParent()->getComponent<IResolutionState>().getResolution();
}

QSize RenderState::calculateScaleFactorViewSize(const QSize&)
{
    return remoteResolution();
}

QSize RenderState::calculateScaleToWindowViewSize(const QSize& size)
{
    return size;
}

QSize RenderState::calculateAspectScaleToWindowViewSize(const QSize& size)
{
    const QSize remote = remoteResolution();
    // Without an area on either side there is no ratio to keep.
    if (remote.width() <= 0 || remote.height() <= 0 || size.width() <= 0 || size.height() <= 0)
        return size;
    const float remoteRatio = static_cast<float>(remote.width()) / static_cast<float>(remote.height());
    const float windowRatio = static_cast<float>(size.width()) / static_cast<float>(size.height());
    if (remoteRatio > windowRatio)
        return QSize(size.width(), static_cast<int>(static_cast<float>(size.width()) / remoteRatio));
    return QSize(static_cast<int>(remoteRatio * static_cast<float>(size.height())), size.height());
}

QSize RenderState::calculateDesiredViewSize(const QSize& minimumSize, const QSize& windowSize)
{
    // Without a renderer there is no scale mode: the view keeps the window's size.
    if (!m_renderer)
        return windowSize.expandedTo(minimumSize);
    const Utilities::Rendering::ScaleMode mode = m_renderer->getScaleMode();
    const double factor = static_cast<double>(m_renderer->getScaleFactor());
    QSize base;
    if (mode == Utilities::Rendering::ScaleToWindow)
        base = calculateScaleToWindowViewSize(windowSize);
    else if (mode == Utilities::Rendering::ScaleFactor)
        base = calculateScaleFactorViewSize(windowSize);
    else
        base = calculateAspectScaleToWindowViewSize(windowSize);
    const QSize result(scaled(base.width(), factor), scaled(base.height(), factor));
    return result.expandedTo(minimumSize);
}

Utilities::Rendering::Quad RenderState::getViewportQuad()
{
    return m_renderer ? m_renderer->getViewportQuad() : Utilities::Rendering::Quad{};
}

std::uint32_t RenderState::getRemoteDisplayWidth()
{
    return static_cast<std::uint32_t>(std::max(0, remoteResolution().width()));
}

std::uint32_t RenderState::getRemoteDisplayHeight()
{
    return static_cast<std::uint32_t>(std::max(0, remoteResolution().height()));
}

void RenderState::onDisconnect()
{
    m_compositor->resetScene();
}

void RenderState::initialize()
{
    QWidget* widget = viewWidget(getParent()->getView());
    if (m_renderer) {
        m_renderer->attachToWindow(std::make_shared<DisplayOutputView>(widget));
        bool vSync = false;
        readSetting("Experience.Renderer.Vsync", vSync);
        setVSync(vSync);
    }
    auto cursor = std::make_shared<LocalCursor>(widget, *this);
    std::atomic_store(&m_localCursor, cursor);
    m_compositor->setLocalCursor(cursor);
    // The view's slot is found by name, so a view without it (a stand-in) is simply not told.
    if (widget && widget->metaObject()->indexOfSlot("slotSetCursorPosition()") >= 0)
        connect(cursor.get(), SIGNAL(positionChanged()), widget, SLOT(slotSetCursorPosition()));
}

void RenderState::onComposited(const std::shared_ptr<IRenderResource>&,
                               const Utilities::Geometry::RectangleT<int>& rect)
{
    if (const auto cursor = std::atomic_load(&m_localCursor))
        cursor->backgroundChanged(rect);
    if (const auto statistics = m_session.getConnectionStatisticsProvider())
        statistics->incrementFramebufferUpdates(1);
}

void RenderState::onConfigured(const Utilities::Geometry::SizeT<int>& size)
{
    getParent()->getComponent<IResolutionState>().setResolution(size.width, size.height, false);
}

void RenderState::onChanges(const IChangeTrackerPtr& tracker)
{
    if (!m_renderer || !tracker)
        return;
    reportColorizerChanges(tracker);
    const OverlayPtr connecting = findOverlay(m_renderer->getOverlaySystem(), "Connecting");
    if (connecting && connecting->isActive()) {
        reportFirstImage();
        connecting->setActive(false);
    }
}

void RenderState::reportColorizerChanges(const IChangeTrackerPtr& tracker)
{
    const auto colorizer =
        std::dynamic_pointer_cast<ColorizerOverlay>(findOverlay(m_renderer->getOverlaySystem(), "Colorizer"));
    if (!colorizer || !colorizer->isActive())
        return;
    for (const auto& area : tracker->getDirtyAreas())
        colorizer->addModify(static_cast<unsigned>(area.left), static_cast<unsigned>(area.top),
                             static_cast<unsigned>(area.right - area.left),
                             static_cast<unsigned>(area.bottom - area.top));
    colorizer->reportChangesComplete();
}

void RenderState::reportFirstImage()
{
    const Utilities::StatisticsPtr root = Utilities::StatisticsAccessor::instance("Root")->root();
    const std::string path =
        Utilities::Statistics::makePath({"Connection", std::to_string(m_session.getId()), "ConnectionTime"});
    for (const auto& node : root->findChildren(path)) {
        try {
            const Utilities::IDataTrackerPtr tracker = node->getIDataTracker("FirstImageUpdate");
            if (!tracker)
                continue;
            tracker->markTime();
            LOG_INFO("Time to first image update :" << tracker->getAverage());
        } catch (const std::exception& error) {
            // A connection whose set-up made no such tracker has no first-image time to report.
            LOG_DEBUG(path << " has no FirstImageUpdate tracker: " << error.what());
        }
    }
}

} // namespace Receiver
