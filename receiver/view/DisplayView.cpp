/*
 * Connects one remote-display widget to its model: Qt's GL hooks go to the renderer, pointer
 * events to the input and tablet states, and native key events through the translator to the input
 * router. A size change is posted as an event and ends in slotUpdateViewport, which asks the
 * render state for the wanted size, fixes the widget to it and repaints. The constructor and that
 * slot accept a null model, but setup and the getters that read the model need one. Renderer,
 * router and local cursor are fetched afresh for each use and may be null.
 */
#include "receiver/view/DisplayView.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/IDecoderState.h"
#include "receiver/display/IDisplaySession.h"
#include "receiver/display/IInputState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/display/ITabletState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/display/SetupModeOverlay.h"
#include "receiver/display/WarningOverlay.h"
#include "receiver/input/InputEventTranslator.h"
#include "receiver/input/InputEventTranslatorFactory.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/KeyboardInterceptor.h"
#include "receiver/inputsystem/ReceiverPenSystem.h"
#include "receiver/system/TouchPreference.h"
#include "receiver/view/VirtualCursorState.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/QtOpenGLRenderer.h"
#include "utilities/SystemInfo/MacSystemSoftwareInfo.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <mutex>

namespace Receiver {

namespace {

// The scale factor at the start of the current zoom sequence, shared by every view (UI thread).
float g_scaleFactor = 1.0f;

// signalFocusIn names its argument type without the namespace, and a queued connection looks the
// type up by that spelling, so the pointer is registered under the short name.
const int kDisplayViewMetaType = qRegisterMetaType<DisplayView*>("DisplayView*");

} // namespace

// The session is held by reference and must outlive the view. With a null model both overlays are
// still created, so setHighlightColor can use them, but none is installed and the view gets no
// initial size.
DisplayView::DisplayView(IDisplaySession& session, QWidget* parent, const char* name,
                         std::shared_ptr<DisplayModel> model)
    : QOpenGLWidget(parent, Qt::Window), m_model(std::move(model)), m_session(session)
{
    (void)kDisplayViewMetaType;
    m_touchNoDelay = Crestal::CrestalRegistry::instance()
                         ->get<TouchPreference>(TouchPreference::m_crestalName)
                         ->isNoDelayModeEnabled();
    m_gestureStamp = std::chrono::steady_clock::now();
    m_translator = InputEventTranslatorFactory::create();

    // A child of the view, so Qt deletes it together with the view. It lies over the view and
    // needs mouse tracking itself: without it Qt reports moves over a widget only while a button
    // is held.
    m_coverWidget = new QWidget(this);
    m_coverWidget->setAttribute(Qt::WA_MouseTracking);

    // The view must be able to take the focus by click or tab, because the keyboard interceptor
    // exists only between focus-in and focus-out.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TabletTracking);
    setObjectName(name ? name : "");

    createCursorUpdateTimer();
    m_virtualCursorState = std::make_shared<VirtualCursorState>(m_model, this);

    // By name: the desktop widget's typed signal is marked deprecated in this Qt.
    connect(QApplication::desktop(), SIGNAL(resized(int)), this, SLOT(slotReceiverResolutionChanged(int)));
    // An automatic connection: an emit on the UI thread calls update at once, while one from the
    // connection-status thread is queued to the UI thread, where alone a widget may be updated.
    connect(this, &DisplayView::signalUpdate, this, QOverload<>::of(&QWidget::update));

    if (m_model)
        resize(m_model->getComponent<IResolutionState>().getResolution());

    m_setupModeOverlay = std::make_shared<SetupModeOverlay>();
    m_warningOverlay = std::make_shared<WarningOverlay>(QCoreApplication::applicationDirPath() + "/../Resources/" +
                                                        "connectionWarning.png");
    if (m_model) {
        IRenderState& render = m_model->getComponent<IRenderState>();
        render.installOverlay("Warning", m_warningOverlay);
        render.installOverlay("SetupMode", m_setupModeOverlay);
        connect(&render, &IRenderState::signalUpdateViewPort, this, &DisplayView::updateViewPort);
    }
}

DisplayView::~DisplayView()
{
    // The interceptor is a plain owned pointer and still exists if the view is destroyed while it
    // has the focus.
    delete m_keyboardInterceptor;
    m_keyboardInterceptor = nullptr;
}

void DisplayView::setup(int width, int height, std::function<void()> done)
{
    TELVANE_ASSERT_UI_THREAD();
    // Raised before anything else, so that steps left over from an earlier setup carry an old
    // number and are dropped. If 1920x1080 is asked for and matching yields 1600x900, the view is
    // first fixed to 1920x1080, then the resolution state gets 1600x900 and the viewport is
    // recomputed.
    const unsigned run = ++m_setupRun;
    setFixedSize(width, height);
    m_model->initialize(this);
    // The debug panel's plug-ins are not handed the render state: the panel offers no way to
    // make one, and a plug-in this view did not load itself gets nothing of the session.
    checkForResolutionUpdateRequest(width, height, [this, run, done](int matchedWidth, int matchedHeight) {
        m_model->getComponent<IResolutionState>().setResolution(matchedWidth, matchedHeight, true);
        slotResolutionModified(matchedWidth, matchedHeight);
        // Queued behind the resize just posted, so the resize is handled before the session goes
        // on, without an event loop run under the session's event.
        QMetaObject::invokeMethod(
            this,
            [this, run, done] {
                // Checked again on delivery, since a disconnect or a newer setup may have come
                // while the call was queued. With the view as context object, Qt drops the call if
                // the view is gone.
                if (isSetupCurrent(run) && done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

int DisplayView::getSessionId() const
{
    return m_session.getId();
}

std::shared_ptr<InputRouter> DisplayView::getInputRouter()
{
    return m_model->getComponent<IInputState>().getInputRouter();
}

int DisplayView::getRemoteDisplayWidth()
{
    return getRemoteSize().width();
}
int DisplayView::getRemoteDisplayHeight()
{
    return getRemoteSize().height();
}
QSize DisplayView::getRemoteSize()
{
    return m_model->getComponent<IResolutionState>().getResolution();
}

std::shared_ptr<Utilities::Bitmap> DisplayView::getBitmap()
{
    // The area is the remote resolution, not the widget's size, so scaling or scrolling the view
    // does not change the picture returned.
    const QSize size = getRemoteSize();
    return m_model->getComponent<IDecoderState>().getPrimarySurfaceAsBitmap(0, 0, size.width(), size.height());
}

float DisplayView::getCurrentScaleFactor()
{
    const auto renderer = m_model->getComponent<IRenderState>().getRenderer();
    // Without a renderer the factor is 1, so a zoom sequence begun that early starts unscaled.
    return renderer ? renderer->getScaleFactor() : 1.0f;
}

int DisplayView::getScaleMode()
{
    const auto renderer = m_model->getComponent<IRenderState>().getRenderer();
    return renderer ? static_cast<int>(renderer->getScaleMode()) : 0;
}

bool DisplayView::isCodecLossless()
{
    return m_session.isCodecLossless();
}

Utilities::Pixel::Rectangle DisplayView::getDisplayViewRect()
{
    // Only the part not scrolled away or covered counts. If the part from (300, 200), 800x600 in
    // size, shows and the view's origin is at global (-200, 50), the result is 800x600 at (100,
    // 250). With nothing visible the size is 0x0 at the view's own origin.
    const QRect visible = visibleRegion().boundingRect();
    const QPoint corner = mapToGlobal(visible.topLeft());
    return Utilities::Pixel::Rectangle(Utilities::Pixel::Point(corner.x(), corner.y()), visible.width(),
                                       visible.height());
}

QPoint DisplayView::getLastCursorPosition()
{
    return m_model->getComponent<IInputState>().getMouseCurrentPos();
}

void DisplayView::setLastCursorPosition(QPoint position)
{
    m_model->getComponent<IInputState>().setMouseCurrentPos(position);
}

void DisplayView::repaintAll()
{
    emit signalUpdate();
}

void DisplayView::setFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
    emit signalUpdate();
}

// The overridable entry for the render state's signal. A remote resolution change does not pass
// through here: customEvent calls slotUpdateViewport directly.
void DisplayView::updateViewPort()
{
    slotUpdateViewport();
}

void DisplayView::slotUpdateViewport()
{
    TELVANE_ASSERT_UI_THREAD();
    if (!m_model || !window()->windowHandle())
        return;
    // The view is the widget of a scroll area: its parent is the area's viewport.
    QWidget* viewport = parentWidget();
    // Two levels up, because a QScrollArea puts its widget inside a viewport child. Both sizes are
    // handed on since they differ: visible scroll bars shrink the viewport but not the area.
    // Outside a scroll area the size set by setup stays.
    QWidget* area = viewport ? viewport->parentWidget() : nullptr;
    if (!qobject_cast<QScrollArea*>(area))
        return;
    IRenderState& render = m_model->getComponent<IRenderState>();
    setFixedSize(render.calculateDesiredViewSize(viewport->size(), area->size()));
    if (const auto renderer = render.getRenderer())
        renderer->repaint();
}

// Turning scaling off selects the fixed factor. Turning it on keeps the aspect ratio unless the
// ScalingMode property reads "anisotropic".
void DisplayView::changeScalingMode(bool enable)
{
    TELVANE_ASSERT_UI_THREAD();
    using Utilities::Rendering::ScaleMode;
    IRenderState& render = m_model->getComponent<IRenderState>();
    if (!enable) {
        render.setScaleMode(ScaleMode::ScaleFactor);
        return;
    }
    std::string mode;
    // A failing read counts as an empty value, as do absent properties, so the switch still ends
    // in the aspect-keeping mode instead of throwing into the caller.
    try {
        if (Utilities::IProperties* properties = PropertiesGlobalAccessor::Properties())
            mode = properties->getPropertyValue("ScalingMode");
    } catch (const std::exception&) {
        mode.clear();
    }
    render.setScaleMode(mode == "anisotropic" ? ScaleMode::ScaleToWindow : ScaleMode::AspectScaleToWindow);
}

// May be called from any thread: postEvent is thread-safe and Qt takes ownership of the event. The
// handler does not read the size it carries but recomputes from the render state, so several
// queued events do no harm.
void DisplayView::slotResolutionModified(int width, int height)
{
    LOG_DEBUG("DisplayView::slotResolutionModified: " << width << "x" << height);
    QCoreApplication::postEvent(this, new ResizeEvent(width, height));
}

void DisplayView::resizeEvent(QResizeEvent* event)
{
    // QOpenGLWidget rebuilds its framebuffer for the new size here, so the base call cannot be
    // left out.
    QOpenGLWidget::resizeEvent(event);
    if (m_coverWidget) {
        m_coverWidget->setFixedSize(size());
        m_coverWidget->setMask(QRegion(0, 0, width(), height()));
    }
}

void DisplayView::beginZoomSequence()
{
    TELVANE_ASSERT_UI_THREAD();
    // Base for every multiplyZoomAtPosition until the next begin. It is shared, so a sequence
    // begun on another view replaces it.
    g_scaleFactor = getCurrentScaleFactor();
}

void DisplayView::multiplyZoomAtPosition(double scaleFactor, Utilities::Pixel::Point)
{
    TELVANE_ASSERT_UI_THREAD();
    // The factor is relative to the start of the sequence, not to the previous step. Starting at
    // 1.5, factors of 1.2 and then 1.4 set 1.8 and then 2.1; multiplying the current scale instead
    // would compound to 2.52. The position is not used.
    m_model->getComponent<IRenderState>().setScaleFactor(static_cast<double>(g_scaleFactor) * scaleFactor);
}

void DisplayView::endZoomSquence() {}

void DisplayView::updateRenderingOffset(int x, int y)
{
    TELVANE_ASSERT_UI_THREAD();
    QWidget* viewport = parentWidget();
    auto* area = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
    if (!area)
        return;
    // The offsets are relative, and Qt clamps the result to the bar's range: at 90 of a maximum of
    // 100, an x of 30 ends at 100.
    area->horizontalScrollBar()->setSliderPosition(area->horizontalScrollBar()->sliderPosition() + x);
    area->verticalScrollBar()->setSliderPosition(area->verticalScrollBar()->sliderPosition() + y);
}

Utilities::Pixel::Point DisplayView::translateToViewPort(Utilities::Pixel::Point position)
{
    int x = position.x, y = position.y;
    m_model->getComponent<IRenderState>().transformInputCoords<int>(x, y);
    return Utilities::Pixel::Point(x, y);
}

bool DisplayView::event(QEvent* event)
{
    return QOpenGLWidget::event(event);
}
QPaintEngine* DisplayView::paintEngine() const
{
    return QOpenGLWidget::paintEngine();
}
void DisplayView::paintEvent(QPaintEvent* event)
{
    QOpenGLWidget::paintEvent(event);
}

void DisplayView::initializeGL()
{
    const auto renderer = m_model->getComponent<IRenderState>().getRenderer();
    // The cast gives null both for a missing renderer and for one of another type; then nothing is
    // initialised, and paintGL likewise draws nothing.
    if (auto* gl = dynamic_cast<Utilities::Rendering::QtOpenGLRenderer*>(renderer.get()))
        gl->initializeGL();
}

void DisplayView::paintGL()
{
    const auto renderer = m_model->getComponent<IRenderState>().getRenderer();
    if (auto* gl = dynamic_cast<Utilities::Rendering::QtOpenGLRenderer*>(renderer.get()))
        gl->paintGL();
}

bool DisplayView::shouldIgnoreMouseEvent(QMouseEvent* event)
{
    // With no-delay touch and the virtual mouse both on, mouse events synthesised from other input
    // are dropped while those of a real mouse pass.
    if (m_touchNoDelay && m_virtualMouse && event->source() != Qt::MouseEventNotSynthesized)
        return true;
    if (m_setupMode)
        return true;
    return isMouseEventFromGesture();
}

bool DisplayView::isMouseEventFromGesture() const
{
    // The bound is exclusive: an event 40 ms after the stamp is taken as a gesture's, one at
    // exactly 100 ms is not.
    return std::chrono::steady_clock::now() - m_gestureStamp < kGestureWindow;
}

void DisplayView::mousePressEvent(QMouseEvent* event)
{
    handleMouseEvent(event, QEvent::MouseButtonPress);
}
void DisplayView::mouseReleaseEvent(QMouseEvent* event)
{
    handleMouseEvent(event, QEvent::MouseButtonRelease);
}
void DisplayView::mouseMoveEvent(QMouseEvent* event)
{
    handleMouseEvent(event, QEvent::MouseMove);
}

// Common path of press, release and move. An event filtered out is ignored, so Qt offers it to the
// parent; in tablet mode it is accepted instead and goes no further.
void DisplayView::handleMouseEvent(QMouseEvent* event, QEvent::Type type)
{
    if (shouldIgnoreMouseEvent(event)) {
        event->ignore();
        return;
    }
    if (m_model->getComponent<ITabletState>().inTabletMode()) {
        event->accept();
        return;
    }
    const bool move = type == QEvent::MouseMove;
    // The shape is reapplied at once and the timer restarted after the move, so its next tick
    // counts from the latest move. A move outside the display area leaves it stopped until one
    // inside.
    if (move && m_cursorUpdateTimer) {
        m_cursorUpdateTimer->stop();
        slotSetCursorShape();
    }
    // The input state answers on the event itself: a press or release the router refuses stays
    // ignored, so Qt hands it on to the widgets around the view.
    const QPointF local(qRound(event->localPos().x()), qRound(event->localPos().y()));
    // Rounded before anyone reads it: (10.6, 20.4) becomes (11, 20). The integer casts in the area
    // test below would otherwise cut 10.6 down to 10.
    event->setLocalPos(local);
    IInputState& input = m_model->getComponent<IInputState>();
    if (type == QEvent::MouseButtonPress) {
        input.mousePressEvent(event);
        return;
    }
    if (type == QEvent::MouseButtonRelease) {
        input.mouseReleaseEvent(event);
        return;
    }
    input.mouseMoveEvent(event);
    if (input.inDisplayArea(static_cast<int>(local.x()), static_cast<int>(local.y()))) {
        emit signalMouseMoveEvent(event);
        // updateState reports whether the cursor has to be chosen anew; only then is updateCursor
        // run.
        if (m_virtualCursorState->updateState(event))
            updateCursor();
        if (const auto cursor = m_model->getComponent<IRenderState>().localCursor())
            cursor->updateCursorShape(true);
        if (m_cursorUpdateTimer)
            m_cursorUpdateTimer->start();
    }
    // Only moves get this far. They end ignored whatever the input state answered, so the
    // surrounding widgets see them too.
    event->ignore();
}

void DisplayView::wheelEvent(QWheelEvent* event)
{
    // The input state gets a copy, so its accept or ignore does not touch the original. That one
    // is accepted in any case, or the enclosing scroll area would scroll on the same turn of the
    // wheel.
    QWheelEvent copy(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                     event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
    m_model->getComponent<IInputState>().mouseWheelEvent(&copy);
    event->accept();
}

void DisplayView::tabletEvent(QTabletEvent* event)
{
    m_model->getComponent<ITabletState>().tabletEvent(event);
}

void DisplayView::focusInEvent(QFocusEvent* event)
{
    // Two focus-ins without a focus-out between them must not leave two interceptors, so the old
    // one goes before the new one is made.
    delete m_keyboardInterceptor;
    m_keyboardInterceptor = new KeyboardInterceptor(*this);
    if (const auto router = getInputRouter())
        router->focusInEvent(event);
    emit signalFocusIn(this);
    if (const auto pen = penSystem())
        pen->handleDisplayViewFocusInEvent();
}

void DisplayView::focusOutEvent(QFocusEvent* event)
{
    delete m_keyboardInterceptor;
    m_keyboardInterceptor = nullptr;
    if (const auto router = getInputRouter())
        router->focusOutEvent(event);
    if (const auto pen = penSystem())
        pen->handleDisplayViewFocusOutEvent();
    // The grabber is application-wide: whichever widget holds the keyboard loses it, not only this
    // view.
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    emit signalFocusOut();
}

bool DisplayView::processNativeEvent(void* nativeEvent)
{
    TELVANE_ASSERT_UI_THREAD();
    InputEventPtr event = m_translator->translate(nativeEvent);
    const auto router = getInputRouter();
    // False when there is no router, the translator yields no event or the router declines, so the
    // caller knows the key was not consumed.
    return router && event && router->inputEvent(event);
}

void DisplayView::createCursorUpdateTimer()
{
    // From Sierra on there is no timer and the pointer stays null, which is why the mouse handler
    // tests it. On older systems the shape is reapplied every 16 ms, about 62 times a second.
    if (Utilities::MacSystemSoftwareInfo().isOSVersionGreaterOrEqualThan(MacOSVersions::MAC_OS_SIERRA))
        return;
    m_cursorUpdateTimer = new QTimer(this);
    m_cursorUpdateTimer->setInterval(16);
    connect(m_cursorUpdateTimer, &QTimer::timeout, this, &DisplayView::slotSetCursorShape);
    m_cursorUpdateTimer->start();
}

void DisplayView::slotSetCursorShape()
{
    TELVANE_ASSERT_UI_THREAD();
    if (const auto cursor = m_model->getComponent<IRenderState>().localCursor())
        cursor->reapplyCursor();
}

} // namespace Receiver
