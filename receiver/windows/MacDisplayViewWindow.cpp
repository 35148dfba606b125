#include "MacDisplayViewWindow.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/Theme.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "utilities/SystemInfo/MacSystemSoftwareInfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace Receiver {

namespace {

bool userWantsAutoHide()
{
    return UserProperties::get<bool>("AutoHideMenuAndDock");
}

} // namespace

MacDisplayViewWindow::MacDisplayViewWindow(IDisplayViewWindowDirector& director, IDisplayViewWindowPanel* panel)
    : DisplayViewWindow(director, panel), m_verticalFilter(DisplayViewWindow::viewport(), scrollArea()),
      m_horizontalFilter(DisplayViewWindow::viewport(), scrollArea())
{
}

MacDisplayViewWindow::~MacDisplayViewWindow() = default;

void MacDisplayViewWindow::autoHideOn()
{
    Utilities::autoHideMenuAndDock(true, userWantsAutoHide());
}

void MacDisplayViewWindow::autoHideOff()
{
    Utilities::autoHideMenuAndDock(false, userWantsAutoHide());
}

void MacDisplayViewWindow::connected(const QString& name)
{
    DisplayViewWindow::connected(name);
    titleWithRate(QStringLiteral("0 fps"));
    if (getDisplayView() != nullptr && getDisplayView()->isMatchResolutionActive() &&
        Utilities::MacSystemSoftwareInfo().screensHaveSeparateSpaces() && QGuiApplication::screens().size() >= 2) {
        showSeparateSpacesWarning();
    }
}

void MacDisplayViewWindow::titleWithRate(const QString& rate)
{
    setWindowTitle(Information::DisplayViewWindow::RECEIVER_NAME + QStringLiteral(" (") + connectionName() +
                   QStringLiteral(" - ") + rate + QStringLiteral(")"));
}

void MacDisplayViewWindow::slotSetNumUpdates(QString text)
{
    titleWithRate(text);
}

void MacDisplayViewWindow::showSeparateSpacesWarning()
{
    // The box waits in its own loop until answered; it is posted so that the connect finishes first.
    QPointer<MacDisplayViewWindow> self(this);
    QTimer::singleShot(0, [self] {
        auto* box = new TavixMessageBox(
            nullptr, QString(),
            QStringLiteral("The Receiver Window is not able to span multiple monitors.\n\n"
                           "Please go to the MacOS System Preferences, then Mission Control and then uncheck "
                           "the 'Displays have separate Spaces' checkbox.\n\n"
                           "Changing this setting will require a log out."),
            QMessageBox::Warning);
        box->setConfirmationModal(true);
        box->setOKText(QStringLiteral("Open MacOS Preferences"));
        box->setCancelText(QStringLiteral("Cancel"));
        if (self != nullptr) {
            QObject::connect(box, &TavixMessageBox::signalAccept, self.data(), &MacDisplayViewWindow::showMacOSSettings,
                             Qt::DirectConnection);
        }
        box->show();
    });
}

void MacDisplayViewWindow::showMacOSSettings()
{
    Utilities::launchMissionControlPreferences();
}

void MacDisplayViewWindow::showWindowed()
{
    autoHideOff();
    if (!isVisible()) {
        // Before the window is mapped as well: a size asked for while the window manager maps it
        // can lose to the size it is mapped with (Qt's default size was seen to stay).
        resize(savedSize());
        move(savedPosition());
    }
    if (getPreviousWindowMode() == WindowMode::fullscreen || !isVisible()) {
        showNormal();
    }
    resize(savedSize());
    move(savedPosition());
    if (getPreviousWindowMode() == WindowMode::borderless) {
        setWindowFlags(Qt::Window);
    }
    sanitizeWindowPosition();
    placeFrameWhenFramed();
    showNormal();
}

void MacDisplayViewWindow::showMaximizedWindow()
{
    autoHideOff();
    if (getPreviousWindowMode() == WindowMode::borderless) {
        setWindowFlags(Qt::Window);
    }
    showMaximized();
}

void MacDisplayViewWindow::showFullScreenSingleMonitor()
{
    autoHideOff();
    if (getPreviousWindowMode() == WindowMode::borderless) {
        setWindowFlags(Qt::Window);
    }
    showFullScreen();
}

void MacDisplayViewWindow::showBorderlessWindow()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Given to the native window before it is shown: where the style change re-creates a shown
    // window, it would be unmapped and mapped again right after its first map.
    Utilities::allowMinimizeForFramelessWindow(winId());
    showNormal();
    setGeometry(QRect(savedPosition(), getFixedSizeForBorderless()));
    if (getPreviousWindowMode() == WindowMode::fullscreen) {
        // The full-screen Space is left first; hiding the menu bar before that would hide it there.
        m_leavingFullScreen = true;
        QTimer::singleShot(m_leaveFullScreenDelayMs, this, [this] {
            m_leavingFullScreen = false;
            Utilities::autoHideMenuAndDock(false, false);
            if (getWindowMode() == WindowMode::borderless) {
                autoHideOn();
            }
        });
    } else {
        autoHideOn();
    }
}

void MacDisplayViewWindow::changeEvent(QEvent* event)
{
    if (isDisconnected()) {
        // Neither the menu bar nor the mode follows a window without a session; the toolkit's own
        // handling (fonts, palettes) still runs.
        QWidget::changeEvent(event);
        return;
    }
    if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() == this && !isFullScreen() &&
        !m_leavingFullScreen) {
        Utilities::autoHideMenuAndDock(getWindowMode() == WindowMode::borderless, userWantsAutoHide());
    } else if (event->type() == QEvent::WindowStateChange && event->spontaneous()) {
        const bool before = static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowFullScreen);
        const bool now = windowState().testFlag(Qt::WindowFullScreen);
        if (!before && now) {
            if (!isFramelessWindow()) {
                saveWindowModeIfChanged(WindowMode::fullscreen);
            }
        } else if (before && !now) {
            if (isFramelessWindow()) {
                autoHideOn();
            } else {
                saveWindowModeIfChanged(WindowMode::bordered);
                resize(savedSize());
                move(savedPosition());
                sanitizeWindowPosition();
            }
        }
    }
    DisplayViewWindow::changeEvent(event);
}

void MacDisplayViewWindow::resizeEvent(QResizeEvent* event)
{
    m_verticalFilter.adjustViewportToScrollBarWidth();
    m_horizontalFilter.adjustViewportToScrollBarHeight();
    DisplayViewWindow::resizeEvent(event);
}

} // namespace Receiver
