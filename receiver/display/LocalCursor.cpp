#include "LocalCursor.h"

#include "CursorUpdateEvent.h"
#include "CursorViewOverlay.h"
#include "IRenderState.h"
#include "VirtualCursorOverlay.h"

#include "platform/AppServices/AppServices.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/IRenderer.h"
#include "utilities/ThreadChecker.h"
#include "video/Frames/DoubleMaskImage.h"
#include "video/Frames/IHardwareDevice.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MediaInfo.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/Painter.h"
#include "video/Frames/SingleMaskImage.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace Receiver {

using Utilities::Geometry::PointT;
using Utilities::Geometry::RectangleT;
using ShapeEvent = CursorUpdateEvent<CursorShapeData>;
using PositionEvent = CursorUpdateEvent<PointT<int>>;
using RectangleEvent = CursorUpdateEvent<RectangleT<int>>;

namespace {

// Cursor events overtake ordinary UI work.
constexpr int kCursorEventPriority = 1;

template <typename T> std::shared_ptr<T> findOverlay(Utilities::Rendering::IOverlayManager& overlays, const char* id)
{
    try {
        return std::dynamic_pointer_cast<T>(overlays.getOverlay(id));
    } catch (const std::exception&) {
        auto overlay = std::make_shared<T>();
        overlays.installOverlay(id, overlay);
        return overlay;
    }
}

ImagePlane planeOf(std::uint8_t bitsPerPixel, const std::vector<std::uint8_t>& bytes)
{
    ImagePlane plane;
    plane.bitsPerPixel = bitsPerPixel;
    plane.bytes = bytes;
    return plane;
}

} // namespace

LocalCursor::LocalCursor(QWidget* view, IRenderState& renderState) : m_view(view), m_renderState(renderState)
{
    initialize(m_renderState.getRenderer());
}

LocalCursor::~LocalCursor() = default;

void LocalCursor::initialize(const std::shared_ptr<Utilities::Rendering::IRenderer>& renderer)
{
    if (renderer) {
        auto& overlays = renderer->getOverlaySystem();
        // The overlays outlive the previous session's cursor: one left on by it stays on, and only
        // setVirtualCursorState switches it.
        m_virtualCursorOverlay = findOverlay<VirtualCursorOverlay>(overlays, "VirtualCursor");
        m_cursorViewOverlay = findOverlay<CursorViewOverlay>(overlays, "CursorView");
        m_hardwareDevice = renderer->getHardwareDevice();
        if (m_hardwareDevice)
            m_mediaId = m_hardwareDevice->getMediaId();
    }
    connect(this, &LocalCursor::signalSetCursorOnView, this, &LocalCursor::slotSetCursorOnView, Qt::AutoConnection);
    // The view keeps whatever pointer the previous session's cursor gave it, unless this cursor
    // shows one of its own first.
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_firstShowing = true;
    }
    emit signalSetCursorOnView();
}

void LocalCursor::updateCursorShape(CursorShapeData shape)
{
    QCoreApplication::postEvent(this, new ShapeEvent(std::move(shape)), kCursorEventPriority);
}

void LocalCursor::updateCursorPosition(const PointT<int>& position)
{
    QCoreApplication::postEvent(this, new PositionEvent(position), kCursorEventPriority);
}

PointT<int> LocalCursor::position() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_position;
}

PointT<int> LocalCursor::renderPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return {m_position.x - m_shape.hotSpot.x, m_position.y - m_shape.hotSpot.y};
}

void LocalCursor::setVirtualCursorState(bool on, bool floorOwner)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const bool active = isVirtualCursorActive();
    if (!active && on)
        enableVirtualCursor(floorOwner);
    else if (active && !on)
        disableVirtualCursor(floorOwner);
}

bool LocalCursor::isVirtualCursorActive()
{
    return m_virtualCursorOverlay && m_virtualCursorOverlay->isActive();
}

void LocalCursor::setCursor(Qt::CursorShape shape)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_overrideCursor = std::make_shared<QCursor>(shape);
    emit signalSetCursorOnView();
}

void LocalCursor::restoreCursor()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (isVirtualCursorActive())
        return;
    m_overrideCursor.reset();
    emit signalSetCursorOnView();
}

void LocalCursor::reapplyCursor()
{
    emit signalSetCursorOnView();
}

void LocalCursor::updateCursorShape(bool render)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (requiresCompositing() || (m_cursorViewOverlay && m_cursorViewOverlay->isActive())) {
        createCursorImage(render);
        createQCursor();
    } else if (isVirtualCursorActive()) {
        updateOverlay(render);
    }
}

bool LocalCursor::requiresCompositing()
{
    return m_cursorType == CursorType::Monochrome || m_cursorType == CursorType::MaskedColor;
}

void LocalCursor::moveCursorToSenderPosition()
{
    PointT<int> point = position();
    if (!m_renderState.transformFromSenderCoords<int>(point.x, point.y))
        return;
    setDPIAwareCursorPos(m_view->mapToGlobal(QPoint(point.x, point.y)));
}

void LocalCursor::moveCursorToPosition(const PointT<int>& global)
{
    setDPIAwareCursorPos(QPoint(global.x, global.y));
}

void LocalCursor::backgroundChanged(const RectangleT<int>& rect)
{
    // Called from producer threads while the UI thread may hold the main lock for a long
    // recomposition, so the cursor's rectangle is read from its own small copy.
    RectangleT<int> cursor;
    {
        std::lock_guard<std::mutex> lock(m_rectangleLock);
        cursor = m_cursorRectangle;
    }
    if (std::max(rect.left, cursor.left) < std::min(rect.right, cursor.right) &&
        std::max(rect.top, cursor.top) < std::min(rect.bottom, cursor.bottom))
        QCoreApplication::postEvent(this, new RectangleEvent(rect), kCursorEventPriority);
}

void LocalCursor::slotSetCursorOnView()
{
    TELVANE_ASSERT_UI_THREAD();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::shared_ptr<QCursor>& cursor = m_overrideCursor ? m_overrideCursor : m_shapeCursor;
    const bool firstShowing = std::exchange(m_firstShowing, false);
    // With neither cursor the view is left as it is, except where the pointer it carries is one
    // that is no longer meant: when a new cursor first shows with the virtual cursor off, the view
    // still carries what the previous session's cursor gave it (the forbidden shape when that
    // session handed the floor to nobody); and an override this cursor showed and has since
    // dropped would otherwise stay over the picture. A cursor without a shape then shows the
    // default pointer. With the virtual cursor still on (a reconnect keeps the renderer and its
    // overlay), the pointer the view carries is the one meant beside the drawn cursor (blank, or
    // forbidden without the floor): the default pointer would be a second one.
    const bool staleFromBefore = firstShowing && !isVirtualCursorActive();
    if (cursor && m_view)
        m_view->setCursor(*cursor);
    else if (m_view && (staleFromBefore || m_showsOverride))
        m_view->unsetCursor();
    m_showsOverride = m_view && cursor && cursor == m_overrideCursor;
    // Set again where it is, so that the new cursor shows at once. Not through its place read
    // here: a person's move between that read and the set would be undone, and the set's own
    // motion sent to the sender as a move back (a drag then ends where it had been).
    if (m_view && m_view->hasFocus())
        Utilities::setPointerAgainWhereItIs();
}

void LocalCursor::setDPIAwareCursorPos(const QPoint& point) const
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(point)) {
            QCursor::setPos(screen, point.x(), point.y());
            return;
        }
    }
}

void LocalCursor::customEvent(QEvent* event)
{
    if (event->type() == ShapeEvent::_eventId)
        handleCursorShapeEvent(std::move(static_cast<ShapeEvent*>(event)->value()));
    else if (event->type() == PositionEvent::_eventId)
        recompose([&] { handleCursorPositionEvent(static_cast<PositionEvent*>(event)->value()); });
    else if (event->type() == RectangleEvent::_eventId)
        recompose([&] { updateCursorShape(false); });
}

template <typename Work> void LocalCursor::recompose(Work&& work)
{
    // An exception must not cross Qt's event loop; the cursor keeps its state.
    try {
        work();
    } catch (const std::exception& e) {
        LOG_ERROR("cursor recomposition failed: " << e.what());
    }
}

CursorType LocalCursor::determineCursorType()
{
    if (m_shape.xorBitsPerPixel == 1)
        m_cursorType = CursorType::Monochrome;
    else if (m_shape.andBitsPerPixel != 0 && !m_shape.andPixels.empty())
        m_cursorType = CursorType::MaskedColor;
    else
        m_cursorType = CursorType::FullColor;
    return m_cursorType;
}

IVideoFramePtr LocalCursor::createFrame()
{
    const MediaInfo media(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any);
    const auto data =
        createFrameInfo(static_cast<unsigned long>(m_shape.width), static_cast<unsigned long>(m_shape.height), media);
    // Without a renderer there is no device of the display's kind; the pointer is still built,
    // so the frames live in system memory.
    if (!m_hardwareDevice)
        return MediaFactory::createMedia(MediaId::RawMedia, data, nullptr);
    return MediaFactory::createMedia(m_mediaId, data, m_hardwareDevice);
}

void LocalCursor::updateCursorImageSize()
{
    if (m_shape.width == 0 || m_shape.height == 0) {
        m_cursorImage.reset();
        m_cursorPainter.reset();
        return;
    }
    if (m_cursorImage && static_cast<int>(m_cursorImage->getWidth()) == m_shape.width &&
        static_cast<int>(m_cursorImage->getHeight()) == m_shape.height)
        return;
    IVideoFramePtr image = createFrame();
    auto imagePainter = std::make_shared<Painter>(image.get());
    IVideoFramePtr backBuffer = createFrame();
    auto backBufferPainter = std::make_shared<Painter>(backBuffer.get());
    // Painters point at their frames, so each pair is replaced painter first.
    m_cursorPainter = std::move(imagePainter);
    m_cursorImage = std::move(image);
    m_backBufferPainter = std::move(backBufferPainter);
    m_backBuffer = std::move(backBuffer);
}

void LocalCursor::updateBackBufferImage()
{
    auto renderer = m_renderState.getRenderer();
    if (!renderer || !m_backBufferPainter)
        return;
    auto surface = renderer->getLastFrame();
    if (!surface)
        return;
    IVideoFramePtr frame = surface->getFrame();
    if (!frame)
        return;
    const PointT<int> at = renderPosition();
    m_backBufferPainter->drawFrame(frame.get(), PaintOperation::Copy,
                                   RectangleT<int>::fromXYWH(at.x, at.y, static_cast<int>(m_backBuffer->getWidth()),
                                                             static_cast<int>(m_backBuffer->getHeight())),
                                   PointT<int>{0, 0});
}

void LocalCursor::createCursorImage(bool render)
{
    if (m_cursorPainter) {
        if (m_shape.xorPixels.empty() && m_shape.andPixels.empty())
            return;
        const PointT<int> at = renderPosition();
        const ImagePlane xorPlane = planeOf(m_cursorType == CursorType::Monochrome ? 1 : 32, m_shape.xorPixels);
        if (m_cursorType == CursorType::FullColor) {
            const SingleMaskImage image{m_shape.width, m_shape.height, &xorPlane};
            m_cursorPainter->drawFullColorImage(image, PointT<int>{0, 0});
        } else {
            updateBackBufferImage();
            const ImagePlane andPlane = planeOf(m_shape.andBitsPerPixel, m_shape.andPixels);
            const DoubleMaskImage image{m_shape.width, m_shape.height, &andPlane, &xorPlane};
            if (m_cursorType == CursorType::Monochrome)
                m_cursorPainter->drawMonochromeImage(m_backBuffer.get(), image, at, PointT<int>{0, 0});
            else
                m_cursorPainter->drawMaskedColorImage(m_backBuffer.get(), image, at, PointT<int>{0, 0});
        }
        if (m_cursorViewOverlay)
            m_cursorViewOverlay->setImage(m_backBuffer, at);
    }
    updateOverlay(render);
}

void LocalCursor::updateOverlay(bool render)
{
    if (!isVirtualCursorActive() || !m_cursorImage)
        return;
    m_virtualCursorOverlay->updateCursor(renderPosition(), m_cursorImage);
    if (render)
        if (auto renderer = m_renderState.getRenderer())
            renderer->updateWithCurrentSurface();
}

void LocalCursor::createQCursor()
{
    if (!m_cursorImage)
        return;
    VideoFrameAccessor access(m_cursorImage.get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    QImage image(m_shape.width, m_shape.height, QImage::Format_ARGB32);
    if (image.bits() == nullptr || data.bits() == nullptr)
        throw Utilities::Exception("Invalid image data supplied, can't create QCursor");
    const auto sourceStride = static_cast<std::size_t>(data.bytesPerLine());
    const auto targetStride = static_cast<std::size_t>(image.bytesPerLine());
    const auto rows = static_cast<std::size_t>(m_shape.height);
    if (sourceStride == targetStride) {
        std::memcpy(image.bits(), data.bits(), sourceStride * rows);
    } else {
        const std::size_t bytes = std::min(sourceStride, targetStride);
        for (std::size_t row = 0; row < rows; ++row)
            std::memcpy(image.scanLine(static_cast<int>(row)), data.bits() + row * sourceStride, bytes);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(getCurrentCursorDevicePixelRatio());
    setCursor(std::make_shared<QCursor>(pixmap, m_shape.hotSpot.x, m_shape.hotSpot.y));
}

void LocalCursor::disableVirtualCursor(bool floorOwner)
{
    if (m_virtualCursorOverlay)
        m_virtualCursorOverlay->setActive(false);
    if (auto renderer = m_renderState.getRenderer())
        renderer->updateWithCurrentSurface();
    if (floorOwner)
        restoreCursor();
    else
        setCursor(Qt::ForbiddenCursor);
}

void LocalCursor::enableVirtualCursor(bool floorOwner)
{
    if (!m_virtualCursorOverlay)
        return;
    m_virtualCursorOverlay->setActive(true);
    if (m_cursorImage)
        m_virtualCursorOverlay->updateCursor(renderPosition(), m_cursorImage);
    if (floorOwner)
        applyBlankCursor();
    else
        setCursor(Qt::ForbiddenCursor);
}

void LocalCursor::applyBlankCursor()
{
    setCursor(Qt::BlankCursor);
}

void LocalCursor::setCursor(std::shared_ptr<QCursor> cursor)
{
    m_shapeCursor = std::move(cursor);
    if (!isVirtualCursorActive() && !m_overrideCursor)
        emit signalSetCursorOnView();
}

void LocalCursor::handleCursorShapeEvent(CursorShapeData shape)
{
    TELVANE_ASSERT_UI_THREAD();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::string refusal = checkCursorShape(shape);
    if (!refusal.empty()) {
        // The previous shape stays in use.
        LOG_ERROR(refusal);
        return;
    }
    m_shape = std::move(shape);
    {
        std::lock_guard<std::mutex> rectangle(m_rectangleLock);
        const PointT<int> at = renderPosition();
        m_cursorRectangle = RectangleT<int>::fromXYWH(at.x, at.y, m_shape.width, m_shape.height);
    }
    try {
        determineCursorType();
        updateCursorImageSize();
        createCursorImage(true);
        createQCursor();
        emit shapeChanged();
    } catch (const std::exception& e) {
        LOG_ERROR(e.what());
    }
}

void LocalCursor::handleCursorPositionEvent(const PointT<int>& position)
{
    TELVANE_ASSERT_UI_THREAD();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_position = position;
        std::lock_guard<std::mutex> rectangle(m_rectangleLock);
        const PointT<int> at = renderPosition();
        m_cursorRectangle = RectangleT<int>::fromXYWH(at.x, at.y, m_shape.width, m_shape.height);
    }
    emit positionChanged();
    updateCursorShape(true);
}

} // namespace Receiver
