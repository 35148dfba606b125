#include "DisplayViewWindow.h"

#include "DisplayViewWindowHandlers.h"
#include "IDisplayViewWindowDirector.h"
#include "IDisplayViewWindowPanel.h"
#include "IToolbar.h"
#include "MappedGestureNotification.h"
#include "ResolutionChangedEvent.h"
#include "ScreenGeometry.h"
#include "SnapHelper.h"
#include "ToolbarFactory.h"
#include "ViewportScroller.h"
#include "WindowPlacement.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "platform/AppServices/AppServices.h"
#include "receiver/shell/ReceiverProgramInfo.h"
#include "receiver/ui/dialogs/VirtualMouseTutorial.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/GeometryUpdateEvent.h"

#include "utilities/CxxConvert.h"
#include "utilities/HandlerScope.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabletEvent>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <typeinfo>

namespace Receiver {

namespace {

constexpr int kUnlimited = 16777215;
constexpr int kScrollBarMargin = 6;

const Qt::WindowFlags kWindowedFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// The ten per-session settings, in the order they are made, registered and connected.
struct SessionSetting {
    const char* keyTemplate;
    const char* defaultValue;
};
const SessionSetting kSessionSettings[] = {
    {HighlightColorHandler::KEY, "0.5 128 128 128"},
    {IsHighlightColorEnabledHandler::KEY, "0"},
    {IsRemoteDisplayWindowVisibleHandler::KEY, "1"},
    {ScrollXHandler::KEY, "0"},
    {ScrollYHandler::KEY, "0"},
    {RemoteDisplayWindowXHandler::KEY, "0"},
    {RemoteDisplayWindowYHandler::KEY, "0"},
    {RemoteDisplayWindowWidthHandler::KEY, "0"},
    {RemoteDisplayWindowHeightHandler::KEY, "0"},
    {IsToolbarPinnedHandler::KEY, "0"},
};

UserProperties* userPropertiesOrThrow()
{
    auto* properties = dynamic_cast<UserProperties*>(PropertiesGlobalAccessor::Properties());
    if (properties == nullptr) {
        throw std::bad_cast();
    }
    return properties;
}

unsigned readUnsigned(const std::string& key, unsigned fallback)
{
    unsigned value = fallback;
    try {
        Cxx::Internal::fromString<unsigned int>()(value, PropertiesGlobalAccessor::Properties()->getPropertyValue(key));
    } catch (const std::exception& error) {
        LOG_WARN("DisplayViewWindow: " << key << " is not a number (" << error.what() << "); using " << fallback);
        value = fallback;
    }
    return value;
}

int scrollRoom(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + kScrollBarMargin;
}

} // namespace

DisplayViewWindow::DisplayViewWindow(IDisplayViewWindowDirector& director, IDisplayViewWindowPanel* panel)
    : IDisplayViewWindow(nullptr), m_panel(panel), m_savedViewCursor(cursor()), m_savedWindowCursor(cursor()),
      m_director(director), m_userProperties(userPropertiesOrThrow()), m_remoteDisplaySize(minimumSize()),
      m_gestureNotification(std::make_unique<MappedGestureNotification>(this)),
      m_lastModeChange(std::chrono::steady_clock::now()), m_tutorial(new VirtualMouseTutorial(this))
{
    if (QPixmap* icon = ReceiverProgramInfo::Instance()->getIcon()) {
        setWindowIcon(QIcon(*icon));
    }
    m_toolbarActivationHeight = static_cast<int>(readUnsigned("Ui.Toolbar.ActivationAreaHeight", 20));
    m_ui.setupUi(this);
    m_screenGeometry = std::make_shared<ScreenGeometry>();
    m_snapHelper = std::make_shared<SnapHelper>(m_screenGeometry, kSnapDistance);
    qApp->installEventFilter(this);
    m_toolbar = ToolbarFactory::create(this);
    m_toolbar->installEventFilter(this);
    connect(m_tutorial, &VirtualMouseTutorial::signalOkClicked, this, &DisplayViewWindow::slotVirtualMouseActivated);
    connect(m_tutorial, &VirtualMouseTutorial::signalCloseClicked, this, &DisplayViewWindow::slotVirtualMouseClosed);
    connect(m_ui.scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &DisplayViewWindow::slotScrollChanged, Qt::DirectConnection);
    connect(m_ui.scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DisplayViewWindow::slotScrollChanged, Qt::DirectConnection);
}

DisplayViewWindow::~DisplayViewWindow()
{
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    m_viewportScroller.reset();
    m_handlers.clear();
    delete m_toolbar;
    m_toolbar = nullptr;
}

void DisplayViewWindow::setToolbar(IToolbar* toolbar)
{
    delete m_toolbar;
    m_toolbar = toolbar;
    m_toolbar->installEventFilter(this);
}

std::string DisplayViewWindow::sessionKey(const std::string& keyTemplate) const
{
    return displayWindowKey(*this, keyTemplate.c_str());
}

int DisplayViewWindow::sessionInt(const std::string& keyTemplate) const
{
    return UserProperties::get<int>(sessionKey(keyTemplate));
}

void DisplayViewWindow::setSessionValue(const std::string& keyTemplate, const QString& value)
{
    if (Utilities::QProperty* property = (*m_userProperties)[sessionKey(keyTemplate)]) {
        property->slotSetValue(value, Utilities::IProperty::USER_INTERACTION);
    }
}

bool DisplayViewWindow::isMatchResolutionActive() const
{
    return m_view != nullptr && m_view->isMatchResolutionActive();
}

QList<QRect> DisplayViewWindow::availableGeometries()
{
    QList<QRect> rects;
    for (QScreen* screen : QGuiApplication::screens()) {
        rects.append(screen->availableGeometry());
    }
    return rects;
}

QList<QRect> DisplayViewWindow::screenGeometries()
{
    QList<QRect> rects;
    for (QScreen* screen : QGuiApplication::screens()) {
        rects.append(screen->geometry());
    }
    return rects;
}

QRect DisplayViewWindow::primaryScreenGeometry()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry() : QRect();
}

// ---- the view and the session's settings -------------------------------------------------------

bool DisplayViewWindow::isSetupModeActive() const
{
    return m_view != nullptr && m_view->isSetupModeActive();
}

void DisplayViewWindow::setDisplayViewWidget(DisplayView* view)
{
    TELVANE_ASSERT_UI_THREAD();
    m_view = view;
    m_savedViewCursor = view->cursor();
    setFocusProxy(view);
    createSettingHandlers();
    m_ui.scrollArea->setWidget(view);
    m_ui.scrollArea->setWidgetResizable(false);
    m_ui.UNUSED_scrollAreaWidgetContents = nullptr;
    connect(this, &DisplayViewWindow::windowMinimized, view, &DisplayView::slotWindowMinimized);
    connect(this, &DisplayViewWindow::windowRestored, view, &DisplayView::slotWindowRestored);
    setToolbarPreferredPinState();
}

void DisplayViewWindow::createSettingHandlers()
{
    m_handlers.clear();
    m_handlers.emplace_back(std::make_unique<HighlightColorHandler>(*this));
    m_handlers.emplace_back(std::make_unique<IsHighlightColorEnabledHandler>(*this));
    m_handlers.emplace_back(std::make_unique<IsRemoteDisplayWindowVisibleHandler>(*this));
    m_handlers.emplace_back(std::make_unique<ScrollXHandler>(*this));
    m_handlers.emplace_back(std::make_unique<ScrollYHandler>(*this));
    m_handlers.emplace_back(std::make_unique<RemoteDisplayWindowXHandler>(*this));
    m_handlers.emplace_back(std::make_unique<RemoteDisplayWindowYHandler>(*this));
    m_handlers.emplace_back(std::make_unique<RemoteDisplayWindowWidthHandler>(*this));
    m_handlers.emplace_back(std::make_unique<RemoteDisplayWindowHeightHandler>(*this));
    m_handlers.emplace_back(std::make_unique<IsToolbarPinnedHandler>(*this));
    // Every key exists before a handler hears of it or the window reads it.
    for (const SessionSetting& setting : kSessionSettings) {
        m_userProperties->addProperty(sessionKey(setting.keyTemplate), setting.defaultValue);
    }
    for (std::size_t i = 0; i < m_handlers.size(); ++i) {
        Utilities::QProperty* property = (*m_userProperties)[sessionKey(kSessionSettings[i].keyTemplate)];
        if (property == nullptr) {
            LOG_ERROR("DisplayViewWindow: no setting " << sessionKey(kSessionSettings[i].keyTemplate));
            continue;
        }
        connect(property, SIGNAL(signalModified(const Utilities::QProperty&)), m_handlers[i].get(),
                SLOT(slotPropertyHandler(const Utilities::QProperty&)));
    }
}

// ---- connecting -------------------------------------------------------------------------------

void DisplayViewWindow::connected(const QString& name)
{
    TELVANE_ASSERT_UI_THREAD();
    initializeConnectionVariables(name);
    removeSizeLimits();
    restoreDisplayViewWindow();
    m_toolbar->setSetupModeButtonIsChecked(false);
    m_gestureNotification->start();
    m_toolbar->moveToDefaultPosition();
    showToolbar(true);
    initializeWindowState();
}

void DisplayViewWindow::reconnected(const QString& name)
{
    TELVANE_ASSERT_UI_THREAD();
    initializeConnectionVariables(name);
    initializeWindowState();
}

void DisplayViewWindow::initializeConnectionVariables(const QString& name)
{
    m_connected = true;
    m_disconnected = false;
    m_connectionName = name;
    initDisplayViewProperties();
}

void DisplayViewWindow::initDisplayViewProperties()
{
    emit signalEnableWindowModeButtons();
    try {
        m_windowMode = Cxx::getParser<WindowMode>().fromString(
            PropertiesGlobalAccessor::Properties()->getPropertyValue("WindowMode"));
    } catch (const std::exception&) {
        m_windowMode = WindowMode::bordered;
    }
    LOG_DEBUG("Initial window mode is " << Cxx::getParser<WindowMode>().toString(m_windowMode));
    const bool scaling = UserProperties::get<bool>("IsScalingEnabled");
    if (m_view != nullptr) {
        m_view->changeScalingMode(scaling);
    }
    emit signalEnableScalingButtons();
    m_toolbar->setScalingButtonIsChecked(scaling);
    enableSnap(UserProperties::get<bool>("IsSnapEnabled"));
}

void DisplayViewWindow::initializeWindowState()
{
    setWindowTitle(m_connectionName);
    raise();
    setFocus(Qt::OtherFocusReason);
    activateWindow();
}

void DisplayViewWindow::restoreDisplayViewWindow()
{
    const int width = sessionInt(RemoteDisplayWindowWidthHandler::KEY);
    const int height = sessionInt(RemoteDisplayWindowHeightHandler::KEY);
    m_savedSize = (width < 1 || height < 1) ? m_remoteDisplaySize : QSize(width, height);
    m_savedPosition =
        QPoint(sessionInt(RemoteDisplayWindowXHandler::KEY), sessionInt(RemoteDisplayWindowYHandler::KEY));
    const bool matching = isMatchResolutionActive();
    if (matching) {
        m_windowMode = WindowMode::borderless;
        LOG_DEBUG("Match resolution active. Window mode set to "
                  << Cxx::getParser<WindowMode>().toString(m_windowMode));
    }
    if (m_firstRestore && (m_windowMode == WindowMode::maximized || m_windowMode == WindowMode::fullscreen ||
                           m_windowMode == WindowMode::unknown)) {
        // Leaving that mode later lands on the stored windowed geometry.
        move(m_savedPosition);
        sanitizeWindowPosition();
        resize(m_savedSize);
    }
    slotChangeWindowMode(m_windowMode);
    if (matching && m_windowMode == WindowMode::borderless) {
        move(WindowPlacement::unite(screenGeometries()).topLeft());
    }
    m_firstRestore = false;
}

// ---- window modes -----------------------------------------------------------------------------

void DisplayViewWindow::slotChangeWindowMode(WindowMode mode)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_disconnected || (mode == m_windowMode && isVisible())) {
        return;
    }
    m_toolbar->setVisibility(false);
    m_lastModeChange = std::chrono::steady_clock::now();
    m_previousWindowMode = m_windowMode;
    m_windowMode = mode;
    switch (mode) {
    case WindowMode::bordered:
        showWindowed();
        break;
    case WindowMode::borderless:
        showBorderlessWindow();
        break;
    case WindowMode::maximized:
        showMaximizedWindow();
        break;
    case WindowMode::fullscreen:
        showFullScreenSingleMonitor();
        break;
    case WindowMode::unknown:
        break;
    }
    updateScrollBarsVisibility();
    if (m_view != nullptr) {
        m_view->updateViewPort();
    }
    m_toolbar->setVisibility(true);
    // Not over a box that waits for an answer (a failed connect's error, a question): the window
    // would take the keyboard focus, its view would send the keys meant for the box to the sender,
    // and the person could not close the box from the keyboard.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this) {
        QApplication::setActiveWindow(this);
    }
}

void DisplayViewWindow::removeSizeLimits()
{
    setMaximumSize(kUnlimited, kUnlimited);
    // A toolbar without a layout (the null one) has no size hint: no minimum then.
    setMinimumSize(m_toolbar->sizeHint().expandedTo(QSize(0, 0)));
}

void DisplayViewWindow::showWindowed()
{
    if (m_modeChangePending) {
        // The native window exists with its new flags: the geometry sticks now.
        move(m_savedPosition);
        sanitizeWindowPosition();
        resize(m_savedSize);
        placeFrameWhenFramed();
        m_toolbar->moveToDefaultPosition();
        return;
    }
    m_toolbar->setWindowedButtonIsChecked(true);
    m_toolbar->setMinimizeAndCloseButtonVisibility(false);
    m_modeChangePending = true;
    if (windowState().testFlag(Qt::WindowFullScreen)) {
        showNormal();
    }
    removeSizeLimits();
    setWindowFlags(kWindowedFlags);
    showNormal();
}

void DisplayViewWindow::showBorderlessWindow()
{
    if (m_modeChangePending) {
        const QSize size = getFixedSizeForBorderless();
        setGeometry(QRect(m_savedPosition, size));
        setFixedSize(size);
        sanitizeWindowPosition();
        m_toolbar->moveToDefaultPosition();
        return;
    }
    m_toolbar->setBorderlessButtonIsChecked(true);
    m_toolbar->setMinimizeAndCloseButtonVisibility(true);
    if (windowState().testFlag(Qt::WindowFullScreen)) {
        showNormal();
    }
    m_modeChangePending = true;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    showNormal();
}

void DisplayViewWindow::showMaximizedWindow()
{
    m_toolbar->setWindowedButtonIsChecked(true);
    m_toolbar->setMinimizeAndCloseButtonVisibility(false);
    removeSizeLimits();
    setWindowFlags(kWindowedFlags);
    showMaximized();
    m_toolbar->moveToDefaultPosition();
}

void DisplayViewWindow::showFullScreenSingleMonitor()
{
    m_toolbar->setFullScreenButtonIsChecked(true);
    m_toolbar->setMinimizeAndCloseButtonVisibility(true);
    removeSizeLimits();
    setWindowFlags(Qt::Window);
    showNormal();
    showFullScreen();
    m_toolbar->moveToDefaultPosition();
}

QSize DisplayViewWindow::getFixedSizeForBorderless()
{
    const QSize remote = m_view != nullptr ? QSize(m_view->getRemoteDisplayWidth(), m_view->getRemoteDisplayHeight())
                                           : m_remoteDisplaySize;
    const QSize desktop = QApplication::desktop()->geometry().size();
    return WindowPlacement::borderlessSize(remote, desktop, scrollRoom(this),
                                           UserProperties::get<bool>("Borderless.LimitToLocalSpace"));
}

void DisplayViewWindow::updateScrollBarsVisibility()
{
    const bool off =
        m_windowMode == WindowMode::borderless && !UserProperties::get<bool>("Borderless.LimitToLocalSpace");
    const Qt::ScrollBarPolicy policy = off ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    m_ui.scrollArea->setHorizontalScrollBarPolicy(policy);
    m_ui.scrollArea->setVerticalScrollBarPolicy(policy);
}

void DisplayViewWindow::updateWindowModeButtonsState(WindowMode mode)
{
    TELVANE_ASSERT_UI_THREAD();
    switch (mode) {
    case WindowMode::bordered:
    case WindowMode::maximized:
        m_toolbar->setWindowedButtonIsChecked(true);
        break;
    case WindowMode::borderless:
        m_toolbar->setBorderlessButtonIsChecked(true);
        break;
    case WindowMode::fullscreen:
        m_toolbar->setFullScreenButtonIsChecked(true);
        break;
    case WindowMode::unknown:
        break;
    }
}

bool DisplayViewWindow::saveWindowModeIfChanged(WindowMode mode)
{
    if (mode == m_windowMode) {
        return false;
    }
    m_previousWindowMode = m_windowMode;
    m_windowMode = mode;
    if (QObject* handler = m_director.getWindowModeHandler()) {
        QMetaObject::invokeMethod(handler, "slotUiHandler", Q_ARG(WindowMode, mode));
    }
    return true;
}

void DisplayViewWindow::changeEvent(QEvent* event)
{
    if (!m_disconnected && event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        if (before == Qt::WindowNoState && now == Qt::WindowMaximized) {
            if (m_windowMode == WindowMode::bordered && saveWindowModeIfChanged(WindowMode::maximized)) {
                m_toolbar->moveToDefaultPosition();
            }
        } else if (before.testFlag(Qt::WindowMaximized) && now == Qt::WindowNoState) {
            if (m_windowMode != WindowMode::borderless && m_windowMode != WindowMode::fullscreen) {
                saveWindowModeIfChanged(WindowMode::bordered);
            }
            if (before.testFlag(Qt::WindowMinimized)) {
                emit windowRestored();
            }
        } else if (now.testFlag(Qt::WindowMinimized)) {
            emit windowMinimized();
        } else if (before.testFlag(Qt::WindowMinimized)) {
            emit windowRestored();
        }
    }
    IDisplayViewWindow::changeEvent(event);
}

// ---- geometry -------------------------------------------------------------------------------

void DisplayViewWindow::moveEvent(QMoveEvent* event)
{
    if (m_framePlacementPending || m_frameOffset.isNull()) {
        QTimer::singleShot(0, this, [this] { completeFramePlacement(); });
    }
    QMetaObject::invokeMethod(this, "saveWindowPosition", Qt::QueuedConnection);
    IDisplayViewWindow::moveEvent(event);
}

void DisplayViewWindow::resizeEvent(QResizeEvent* event)
{
    if (m_framePlacementPending || m_frameOffset.isNull()) {
        QTimer::singleShot(0, this, [this] { completeFramePlacement(); });
    }
    QMetaObject::invokeMethod(this, "saveWindowPosition", Qt::QueuedConnection);
    m_toolbar->ensureFullyVisible();
    const int ratio = metric(QPaintDevice::PdmDevicePixelRatio);
    if (ratio != m_lastDevicePixelRatio) {
        m_lastDevicePixelRatio = ratio;
        m_toolbar->setVisibility(false);
        m_toolbar->setVisibility(true);
    }
    IDisplayViewWindow::resizeEvent(event);
}

void DisplayViewWindow::saveWindowPosition()
{
    if (std::chrono::steady_clock::now() - m_lastModeChange < m_modeChangeSettle || isMaximized() || m_disconnected ||
        (m_windowMode != WindowMode::bordered && m_windowMode != WindowMode::borderless)) {
        return;
    }
    if (m_windowMode == WindowMode::borderless) {
        m_savedPosition = geometry().topLeft();
    } else {
        m_savedSize = geometry().size();
        m_savedPosition = pos();
    }
}

void DisplayViewWindow::sanitizeWindowPosition()
{
    if (!WindowPlacement::isVisible(frameGeometry(), availableGeometries())) {
        move(primaryScreenGeometry().topLeft());
    }
}

void DisplayViewWindow::placeFrameWhenFramed()
{
    m_framePlacement = QRect(pos(), size());
    m_framePlacementPending = false;
    if (frameGeometry().size() != geometry().size()) {
        return;
    }
    if (!m_frameOffset.isNull()) {
        // Mapped again: the window manager frames the client where it is put, and the frame is as
        // it was.
        move(pos() + m_frameOffset);
        return;
    }
    m_framePlacementPending = true;
}

void DisplayViewWindow::completeFramePlacement()
{
    // While the window manager maps the window Qt passes through other geometries (its default
    // size at the origin or the screen's centre, with a frame, was seen): the frame counts once
    // the window has the size it was given and a frame around it.
    if (frameGeometry().size() == geometry().size() || size() != m_framePlacement.size()) {
        return;
    }
    m_frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    if (!m_framePlacementPending) {
        return;
    }
    m_framePlacementPending = false;
    if (m_windowMode == WindowMode::bordered && !isMaximized() && !isFullScreen() &&
        pos() != m_framePlacement.topLeft()) {
        move(m_framePlacement.topLeft());
    }
}

void DisplayViewWindow::moveWindowToPreferredPosition()
{
    if (m_disconnected) {
        return;
    }
    QPoint target(sessionInt(RemoteDisplayWindowXHandler::KEY), sessionInt(RemoteDisplayWindowYHandler::KEY));
    if (isMatchResolutionActive()) {
        target = WindowPlacement::unite(screenGeometries()).topLeft();
    } else {
        const QSize remote = m_view != nullptr ? m_view->getRemoteSize() : m_remoteDisplaySize;
        if (!WindowPlacement::isVisible(QRect(target, remote), availableGeometries())) {
            target = primaryScreenGeometry().topLeft();
        }
    }
    if (m_windowMode == WindowMode::bordered) {
        move(target);
        placeFrameWhenFramed();
    } else if (m_windowMode == WindowMode::borderless) {
        setGeometry(QRect(target, getFixedSizeForBorderless()));
    }
}

void DisplayViewWindow::resizeWindowToPreferredSize()
{
    if (m_disconnected) {
        return;
    }
    if (m_windowMode == WindowMode::bordered) {
        const int width = sessionInt(RemoteDisplayWindowWidthHandler::KEY);
        const int height = sessionInt(RemoteDisplayWindowHeightHandler::KEY);
        resize((width < 1 || height < 1) ? m_remoteDisplaySize : QSize(width, height));
    } else if (m_windowMode == WindowMode::borderless) {
        resize(getFixedSizeForBorderless());
    }
}

void DisplayViewWindow::fitWindowToDisplayViewSize()
{
    if (m_windowMode != WindowMode::bordered) {
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QSize area = screens.size() == 1 && QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->availableGeometry().size()
                           : WindowPlacement::unite(screenGeometries()).size();
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize target = WindowPlacement::fitSize(m_remoteDisplaySize, area, frameExtra, scrollRoom(this));
    if (target != size()) {
        resize(target);
    }
}

void DisplayViewWindow::slotResolutionModified(int width, int height)
{
    QCoreApplication::postEvent(this, new ResolutionChangedEvent(width, height));
}

void DisplayViewWindow::customEvent(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(ResolutionChangedEvent::_eventId)) {
        auto* change = static_cast<ResolutionChangedEvent*>(event);
        handleResolutionUpdated(change->width(), change->height());
    } else if (event->type() == static_cast<QEvent::Type>(GeometryUpdateEvent::_eventId)) {
        handleGeometryUpdatedEvent();
    } else {
        IDisplayViewWindow::customEvent(event);
    }
}

void DisplayViewWindow::handleGeometryUpdatedEvent()
{
    if (m_view != nullptr) {
        QCoreApplication::postEvent(m_view, new GeometryUpdateEvent);
    }
}

void DisplayViewWindow::handleResolutionUpdated(int width, int height)
{
    TELVANE_ASSERT_UI_THREAD();
    if (QSize(width, height) == m_remoteDisplaySize) {
        return;
    }
    if (width <= 0 || height <= 0) {
        LOG_ERROR("DisplayViewWindow::handleResolutionUpdated: received invalid size " << width << ", " << height);
        return;
    }
    m_gestureNotification->updateNotificationPosition();
    const QSize previous = m_remoteDisplaySize;
    m_remoteDisplaySize = QSize(width, height);
    if (previous.width() <= 0 || previous.height() <= 0 || !isVisible()) {
        // The first size is only recorded: the connect applies it.
        return;
    }
    if (m_windowMode == WindowMode::borderless) {
        if (!WindowPlacement::isPositionUsable(pos(), availableGeometries())) {
            move(primaryScreenGeometry().topLeft());
        }
        setFixedSize(getFixedSizeForBorderless());
    } else {
        QCoreApplication::postEvent(this, new QResizeEvent(size(), size()));
    }
}

// ---- disconnecting and closing -------------------------------------------------------------

void DisplayViewWindow::slotDisconnected()
{
    TELVANE_ASSERT_UI_THREAD();
    // The geometry the window has now: while the window manager maps a window Qt reports passing
    // geometries (its default size at the screen's centre or origin was seen), and one of those
    // may be the last one taken.
    if (m_windowMode == WindowMode::bordered && isVisible()) {
        saveWindowPosition();
    }
    m_connected = false;
    m_disconnected = true;
    if (!hasParent()) {
        setSessionValue(RemoteDisplayWindowXHandler::KEY, QString::number(m_savedPosition.x()));
        setSessionValue(RemoteDisplayWindowYHandler::KEY, QString::number(m_savedPosition.y()));
        setSessionValue(RemoteDisplayWindowWidthHandler::KEY, QString::number(m_savedSize.width()));
        setSessionValue(RemoteDisplayWindowHeightHandler::KEY, QString::number(m_savedSize.height()));
        setSessionValue(IsToolbarPinnedHandler::KEY, m_toolbar->isPinned() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    m_director.hideSettingsWindow();
    m_remoteDisplaySize = QSize(0, 0);
    m_gestureNotification->forceHide();
    if (m_windowMode == WindowMode::borderless) {
        showWindowed();
    } else if (m_windowMode == WindowMode::fullscreen) {
        Utilities::closeWindow(winId());
    }
    if (isVisible()) {
        hide();
    }
}

bool DisplayViewWindow::promptForDisconnectAndGetResponse()
{
    TELVANE_ASSERT_UI_THREAD();
    // The question waits in a loop of its own, in which the session may end and its window be
    // let go: the window goes once the answer has been written into it.
    Utilities::HandlerScope scope(this);
    m_disconnected = m_panel != nullptr && m_panel->promptForDisconnectAndGetResponse(false);
    return m_disconnected;
}

void DisplayViewWindow::closeEvent(QCloseEvent* event)
{
    Utilities::HandlerScope scope(this);
    if (m_windowMode == WindowMode::bordered) {
        saveWindowPosition();
    }
    if (promptForDisconnectAndGetResponse()) {
        QApplication::setOverrideCursor(Qt::BlankCursor);
        m_gestureNotification->forceHide();
        m_director.disconnect(this);
        if (m_view != nullptr) {
            QCursor::setPos(m_view->getLastCursorPosition());
        }
        QApplication::restoreOverrideCursor();
        hide();
    }
    // The director deletes the window; the window system never closes it.
    event->ignore();
}

void DisplayViewWindow::slotDisconnect()
{
    m_gestureNotification->forceHide();
    m_director.disconnect(this);
}

void DisplayViewWindow::slotSendCtrlAltDel()
{
    m_director.sendCtrlAltDel(this);
}

void DisplayViewWindow::slotMinimizeDisplayViewWindow()
{
    showMinimized();
}

void DisplayViewWindow::slotEnableSetupMode(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_panel != nullptr) {
        m_panel->setSetupModeEnabled(on);
    }
}

void DisplayViewWindow::slotApplicationDidExitFullScreen()
{
    if (!m_connected) {
        hide();
    }
}

void DisplayViewWindow::slotToolbarSizeChanged()
{
    setMinimumSize(m_toolbar->sizeHint().expandedTo(QSize(0, 0)));
}

// ---- the application-wide filter ------------------------------------------------------------

bool DisplayViewWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
        if (watched == windowHandle()) {
            completeFramePlacement();
        }
        if (m_modeChangePending) {
            if (m_windowMode == WindowMode::borderless) {
                showBorderlessWindow();
            } else if (m_windowMode == WindowMode::bordered) {
                showWindowed();
            }
            m_modeChangePending = false;
        }
        break;
    case QEvent::ToolTip:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            QToolTip::showText(QCursor::pos(), widget->toolTip(), this);
            return true;
        }
        break;
    case QEvent::Resize:
        if (m_view != nullptr && watched == m_ui.scrollArea->viewport()) {
            m_view->updateViewPort();
        }
        break;
    case QEvent::TabletMove:
        if (m_view != nullptr && (watched == m_view || (m_view->windowHandle() != nullptr &&
                                                        watched == static_cast<QObject*>(m_view->windowHandle())))) {
            applyToolbarActivation(static_cast<QTabletEvent*>(event)->posF().y());
        }
        break;
    default:
        break;
    }
    // Every event of the application passes here; the base filter would only say false.
    return false;
}

// ---- small forwarding operations ------------------------------------------------------------

void DisplayViewWindow::setVirtualMouseEnabled(bool enable)
{
    TELVANE_ASSERT_UI_THREAD();
    m_toolbar->setVirtualMouseButtonIsChecked(enable);
}

void DisplayViewWindow::updateScalingButtonState(bool scaling)
{
    TELVANE_ASSERT_UI_THREAD();
    m_toolbar->setScalingButtonIsChecked(scaling);
}

void DisplayViewWindow::updateVessaUdpStatus(bool transportActive)
{
    TELVANE_ASSERT_UI_THREAD();
    if (transportActive) {
        m_toolbar->setTavixSwiftlaneStatusActive();
    } else {
        m_toolbar->setTavixSwiftlaneStatusMonitoring();
    }
}

void DisplayViewWindow::updateVessaUdpEnabled(bool transportEnabled)
{
    TELVANE_ASSERT_UI_THREAD();
    if (transportEnabled) {
        m_toolbar->setTavixSwiftlaneStatusMonitoring();
    } else {
        m_toolbar->setTavixSwiftlaneStatusDisabled();
    }
}

void DisplayViewWindow::setToolbarPreferredPinState()
{
    m_toolbar->setPinButtonIsChecked(UserProperties::get<bool>(sessionKey(IsToolbarPinnedHandler::KEY)));
}

void DisplayViewWindow::slotSetBandwidth(QString text)
{
    TELVANE_ASSERT_UI_THREAD();
    m_toolbar->setBandwidth(text);
}

void DisplayViewWindow::slotSetNumUpdates(QString text)
{
    TELVANE_ASSERT_UI_THREAD();
    m_toolbar->setNumUpdates(text);
}

void DisplayViewWindow::slotEnableScaling(bool enable)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_view != nullptr) {
        m_view->changeScalingMode(enable);
    }
}

QScrollBar* DisplayViewWindow::horizontalScrollBar()
{
    return m_ui.scrollArea->horizontalScrollBar();
}

QScrollBar* DisplayViewWindow::verticalScrollBar()
{
    return m_ui.scrollArea->verticalScrollBar();
}

bool DisplayViewWindow::isVerticalScrollVisible()
{
    return verticalScrollBar()->isVisible();
}

bool DisplayViewWindow::isHorizontalScrollVisible()
{
    return horizontalScrollBar()->isVisible();
}

QWidget* DisplayViewWindow::viewport()
{
    return m_ui.scrollArea->viewport();
}

bool DisplayViewWindow::isFramelessWindow() const
{
    return windowFlags().testFlag(Qt::FramelessWindowHint);
}

} // namespace Receiver
