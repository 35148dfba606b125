#pragma once

#include "ILocalCursor.h"

#include "video/Frames/MediaTypes.h"
#include "video/Frames/VideoFrameFwd.h"

#include <QCursor>
#include <QObject>
#include <QPoint>

#include <memory>
#include <mutex>

class QWidget;
class Painter;

namespace Utilities {
namespace Rendering {
class IRenderer;
}
} // namespace Utilities

namespace Receiver {

class IRenderState;
class VirtualCursorOverlay;
class CursorViewOverlay;

// How the cursor image is made from a shape.
enum class CursorType { Monochrome = 0, MaskedColor = 1, FullColor = 2 };

// Turns the sender's cursor into what the local user sees: the local pointer over the view (a
// QCursor of the remote image), or the virtual cursor drawn into the picture by the renderer's
// "VirtualCursor" overlay. Monochrome and masked-colour shapes invert what lies under them, so
// for those the piece of the remote picture under the cursor is read into a back buffer and the
// image is composed over it at every move and whenever that piece changes.
//
// Belongs to the UI thread and is owned by the render state. updateCursorShape(CursorShapeData),
// updateCursorPosition and backgroundChanged may be called from any thread: they post events to
// this object (priority 1), and all other work runs on the UI thread under the recursive mutex.
class LocalCursor : public QObject, public ILocalCursor {
    Q_OBJECT
    Q_INTERFACES(Receiver::ILocalCursor)

public:
    // The view and the render state are not owned and must outlive the cursor.
    LocalCursor(QWidget* view, IRenderState& renderState);
    ~LocalCursor() override;

    void updateCursorShape(CursorShapeData shape) override;
    void updateCursorPosition(const Utilities::Geometry::PointT<int>& position) override;

    virtual Utilities::Geometry::PointT<int> position() const;
    // Position minus hot spot: the image's top-left corner in remote display pixels.
    virtual Utilities::Geometry::PointT<int> renderPosition() const;
    virtual void setVirtualCursorState(bool on, bool floorOwner);
    virtual bool isVirtualCursorActive();
    // A standard shape that takes precedence over the shape cursor.
    virtual void setCursor(Qt::CursorShape shape);
    virtual void restoreCursor();
    virtual void reapplyCursor();
    virtual void updateCursorShape(bool render);
    virtual bool requiresCompositing();
    virtual void moveCursorToSenderPosition();
    virtual void moveCursorToPosition(const Utilities::Geometry::PointT<int>& global);
    virtual void backgroundChanged(const Utilities::Geometry::RectangleT<int>& rect);

    void setDPIAwareCursorPos(const QPoint& point) const;
    double getCurrentCursorDevicePixelRatio() const { return 1.0; }

signals:
    void shapeChanged();
    void positionChanged();
    void signalSetCursorOnView();

public slots:
    virtual void slotSetCursorOnView();

protected:
    void customEvent(QEvent* event) override;

    virtual void initialize(const std::shared_ptr<Utilities::Rendering::IRenderer>& renderer);
    virtual CursorType determineCursorType();
    virtual void updateCursorImageSize();
    virtual void createCursorImage(bool render);
    virtual void updateOverlay(bool render);
    virtual void createQCursor();
    virtual void disableVirtualCursor(bool floorOwner);
    virtual void enableVirtualCursor(bool floorOwner);
    virtual void applyBlankCursor();
    virtual void setCursor(std::shared_ptr<QCursor> cursor);
    virtual void handleCursorShapeEvent(CursorShapeData shape);
    virtual void handleCursorPositionEvent(const Utilities::Geometry::PointT<int>& position);

private:
    void updateBackBufferImage();
    template <typename Work> void recompose(Work&& work);
    IVideoFramePtr createFrame();

    mutable std::recursive_mutex m_lock;
    CursorShapeData m_shape;
    std::shared_ptr<QCursor> m_shapeCursor;
    std::shared_ptr<QCursor> m_overrideCursor;
    QWidget* m_view;
    IRenderState& m_renderState;
    IVideoFramePtr m_cursorImage;
    std::shared_ptr<Painter> m_cursorPainter;
    Utilities::Geometry::PointT<int> m_position;
    std::shared_ptr<VirtualCursorOverlay> m_virtualCursorOverlay;
    MediaId m_mediaId = MediaId::PixmapMedia;
    // Set by initialize, cleared by the first slotSetCursorOnView.
    bool m_firstShowing = false;
    // Whether the view was last given the override cursor.
    bool m_showsOverride = false;
    std::shared_ptr<const IHardwareDevice> m_hardwareDevice;
    CursorType m_cursorType = CursorType::FullColor;
    std::shared_ptr<CursorViewOverlay> m_cursorViewOverlay;
    IVideoFramePtr m_backBuffer;
    std::shared_ptr<Painter> m_backBufferPainter;
    // A copy of the cursor's rectangle (render position and size) for backgroundChanged.
    std::mutex m_rectangleLock;
    Utilities::Geometry::RectangleT<int> m_cursorRectangle;
};

} // namespace Receiver
