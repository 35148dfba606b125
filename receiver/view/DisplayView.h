#pragma once

#include "receiver/input/UpdateToggleStateEvent.h"
#include "utilities/Bitmap/PixelPoint.h"
#include "utilities/Bitmap/PixelRectangle.h"
#include "utilities/CustomEvent.h"
#include "utilities/Displays/DisplayProperties.h"

#include <QOpenGLWidget>
#include <QSize>

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

class InputEventTranslator;
class QTimer;

namespace Utilities {
class Bitmap;
class QProperty;
} // namespace Utilities

namespace Receiver {

class DisplayModel;
class IDisplaySession;
class InputRouter;
class KeyboardInterceptor;
class ReceiverPenSystem;
class SetupModeOverlay;
class VirtualCursorState;
class WarningOverlay;

// The widget that shows one remote display: a QOpenGLWidget whose GL hooks go to the renderer of
// the session's render state. It sizes itself from the render state's scale mode and factor,
// hands Qt mouse, wheel, tablet and focus events to the input and tablet states and native key
// events to the input router, answers the zoom requests of the input system, and carries the
// session's events and modes to the overlays and the local cursor.
//
// The session owns the view and its model; everything runs on the UI thread except
// slotResolutionModified (posts to the view) and slotConnectionOk / slotConnectionWarning (the
// session's connection-status thread: flags are atomic and the overlays lock themselves).
class DisplayView : public QOpenGLWidget {
    Q_OBJECT

public:
    // Recomputes the viewport on the UI thread after a remote resolution change.
    class ResizeEvent : public Utilities::CustomEvent<ResizeEvent> {
    public:
        ResizeEvent(int width, int height) : m_width(width), m_height(height) {}
        int width() const { return m_width; }
        int height() const { return m_height; }

    private:
        int m_width, m_height;
    };
    // One event type with the input system's, which posts it too.
    using UpdateToggleStateEvent = Receiver::UpdateToggleStateEvent;

    // How long display matching waits for the sender's confirmation.
    static constexpr std::chrono::milliseconds kResolutionUpdateTimeout{5000};
    static constexpr std::chrono::milliseconds kResolutionUpdatePoll{10};
    // Mouse events this soon after construction are taken as coming from a gesture.
    static constexpr std::chrono::milliseconds kGestureWindow{100};

    // Needs the TouchPreference object in the registry (RegistryNotFoundException otherwise).
    DisplayView(IDisplaySession& session, QWidget* parent, const char* name, std::shared_ptr<DisplayModel> model);
    ~DisplayView() override;

    // Prepares the view for a remote display of this size at every connect: model initialised,
    // display matching, resolution state set, viewport recomputed. Matching waits for the sender
    // without an event loop of its own: its steps run as the sender's answers and the poll's timer
    // arrive, so setup returns before the sender has answered. done runs on the UI thread once the
    // set-up is complete and its resize has been handled, never inside the call to setup; it does
    // not run at all when the set-up was given up meanwhile (the view went, disconnected(), a
    // newer setup, or the session is no longer connected).
    void setup(int width, int height, std::function<void()> done = {});

    IDisplaySession* getReceiverSession() { return &m_session; }
    int getSessionId() const;
    std::shared_ptr<InputRouter> getInputRouter();
    int getRemoteDisplayWidth();
    int getRemoteDisplayHeight();
    virtual QSize getRemoteSize();
    // Throws what the decoder state throws before it has a primary surface.
    std::shared_ptr<Utilities::Bitmap> getBitmap();
    virtual float getCurrentScaleFactor();
    // The renderer's scale mode; unscaled (0) while the view has no renderer.
    int getScaleMode();
    bool isCodecLossless();
    // The visible part of the view in global coordinates.
    Utilities::Pixel::Rectangle getDisplayViewRect();
    QPoint getLastCursorPosition();
    void setLastCursorPosition(QPoint position);

    virtual void repaintAll();
    void setFocus();
    virtual void updateViewPort();

    virtual bool shouldIgnoreMouseEvent(QMouseEvent* event);
    virtual bool isMouseEventFromGesture() const;
    // Called by the keyboard interceptor for every native event while the view has the focus;
    // true when the router consumed it.
    virtual bool processNativeEvent(void* nativeEvent);

    // Session events and modes. connectModel tells the model the session is connected (once a
    // connect: it then takes the session's pictures); connected asks the sender for mouse sync
    // without waiting and, once it answered, stores the answer and tells the model if
    // connectModel has not.
    void connectModel();
    void connected();
    void disconnected();
    void enableColorizer(bool enable);
    bool isColorizerEnabled() const { return m_colorizer; }
    void handleSetupModeActivation();
    void handleSetupModeDeactivation();
    void handleSetupModeDeactivation(bool updateCursorNow);
    bool isSetupModeActive() const { return m_setupMode; }
    void setHighlightColor(double alpha, int red, int green, int blue);
    void setHighlightColorEnable(bool enable);
    void handleVirtualMouseActivated(bool active);
    virtual void handleVirtualMouseMove();
    void updateCursor();
    virtual void centerCursor();
    virtual void toggleGameMode();
    void setGameMode(bool enable);
    void enableHotkeysGameMode(bool) {}
    void displayViewScrollChange();
    void displayViewGeometryChange();
    // Throws Crestal::RegistryNotFoundException when no pen system is registered.
    void setupReceiverPenSystem();

    // Display matching.
    void updateMinXY(const OrvDisplayInt::Displays& displays);
    bool isMatchResolutionActive();
    int minimumX() const { return m_minX; }
    int minimumY() const { return m_minY; }
    // For tests: how long display matching waits for the sender.
    void setResolutionUpdateTimeout(std::chrono::milliseconds timeout) { m_resolutionUpdateTimeout = timeout; }
    // For tests: the moment the gesture window is measured from (the construction time).
    void setGestureStamp(std::chrono::steady_clock::time_point stamp) { m_gestureStamp = stamp; }

    virtual VirtualCursorState& virtualCursorState() { return *m_virtualCursorState; }
    QWidget* coverWidget() const { return m_coverWidget; }

signals:
    void signalUpdate();
    void signalHandleEvent();
    void signalFocusIn(DisplayView* view);
    void signalFocusOut();
    void signalMouseMoveEvent(QMouseEvent* event);
    void signalPaintEnd();
    void signalRequestDisplayViewHandleInfo();

public slots:
    void slotResolutionModified(int width, int height);
    void slotSetCursorShape();
    void slotSetCursorPosition();
    void slotFloorOwnerChanged();
    void slotConnectionOk(Receiver::IDisplaySession& session);
    void slotConnectionWarning(Receiver::IDisplaySession& session);
    void slotSetConnectionWarningColor(uint color);
    void slotWindowMinimized();
    void slotWindowRestored();
    void slotReceiverResolutionChanged(int screen);
    void slotDisplayViewHandleGeometryInfo(int width, int height, int x, int y);
    virtual void beginZoomSequence();
    virtual void multiplyZoomAtPosition(double scaleFactor, Utilities::Pixel::Point position);
    virtual void endZoomSquence();
    virtual void updateRenderingOffset(int x, int y);
    virtual Utilities::Pixel::Point translateToViewPort(Utilities::Pixel::Point position);
    void slotUpdateViewport();
    void changeScalingMode(bool enable);

protected:
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void hideEvent(QHideEvent*) override {}
    void initializeGL() override;
    void resizeGL(int, int) override {}
    void paintGL() override;

    // Display matching's parts. Each step that waits for the sender hands its outcome to the next
    // through a continuation; a continuation of a set-up given up meanwhile does not run, so
    // nothing of a late answer is applied. then gets the (possibly replaced) width and height; it
    // runs at once when no layout is asked for. Throws what reading the settings throws.
    void checkForResolutionUpdateRequest(int width, int height, std::function<void(int, int)> then);
    OrvDisplayInt::Displays getCustomDisplayProperties(std::map<std::string, Utilities::QProperty*>& properties);
    OrvDisplayInt::Displays getMatchResolutionDisplayProperties(bool physicalDisplays);
    void handleResolutionUpdateRequested(const OrvDisplayInt::Displays& displays, std::function<void()> then);
    void forceWindowPlacement(int x, int y);
    // The user-facing messages of display matching (the error table's id, or free text); tests
    // record them instead.
    virtual void showError(unsigned id);
    virtual void showCustomError(const QString& text);

private:
    void createCursorUpdateTimer();
    void updateOverlays();
    void handleMouseEvent(QMouseEvent* event, QEvent::Type type);
    // Matching's steps after the layout's answer: the sender's confirmation polled every
    // kResolutionUpdatePoll on a timer of the view (then(true) when it came before the wait's whole
    // time had passed), the sender's size asked and compared with the layout.
    void layoutAnswered(const OrvDisplayInt::Displays& displays, std::exception_ptr refusal,
                        std::function<void()> then);
    void waitForResolutionUpdate(std::function<void(bool confirmed)> then);
    void sizeAnswered(const OrvDisplayInt::Displays& displays, bool confirmed, int senderWidth, int senderHeight,
                      std::function<void()> then);
    // The set-up run is still the current one: no newer setup, no disconnected(), the session
    // connected. UI thread.
    bool isSetupCurrent(unsigned run) const;
    // A callable for any thread that runs step on the UI thread, after the event being handled,
    // while the view exists and this set-up is still current. Made on the UI thread.
    std::function<void()> setupStep(std::function<void()> step);
    std::shared_ptr<ReceiverPenSystem> penSystem() const;

    std::shared_ptr<DisplayModel> m_model;
    IDisplaySession& m_session;
    std::weak_ptr<ReceiverPenSystem> m_penSystem;
    QWidget* m_coverWidget = nullptr;
    std::atomic<bool> m_connectionWarning{false};
    // Counts the view's connects and disconnects (UI thread): a mouse-sync answer of an earlier
    // connect finishes nothing.
    std::uint64_t m_connectRound = 0;
    // Whether the model was told of the current connect (UI thread).
    bool m_modelConnected = false;
    std::atomic<bool> m_setupMode{false};
    std::atomic<bool> m_colorizer{false};
    bool m_matchResolutionActive = false;
    bool m_touchNoDelay = false;
    bool m_virtualMouse = false;
    std::chrono::steady_clock::time_point m_gestureStamp;
    std::int32_t m_minX = 0;
    std::int32_t m_minY = 0;
    std::shared_ptr<::InputEventTranslator> m_translator;
    boost::recursive_mutex m_viewLock;
    std::shared_ptr<VirtualCursorState> m_virtualCursorState;
    std::shared_ptr<WarningOverlay> m_warningOverlay;
    std::shared_ptr<SetupModeOverlay> m_setupModeOverlay;
    QTimer* m_cursorUpdateTimer = nullptr;
    KeyboardInterceptor* m_keyboardInterceptor = nullptr;
    std::chrono::milliseconds m_resolutionUpdateTimeout = kResolutionUpdateTimeout;
    // Counts the set-ups and the disconnects: a continuation of matching carries the count it was
    // started under. UI thread.
    unsigned m_setupRun = 0;
};

} // namespace Receiver

Q_DECLARE_METATYPE(Receiver::DisplayView*)
