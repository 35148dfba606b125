#include "TabletState.h"
#include "ViewWidget.h"

#include "IDisplayModel.h"
#include "IDisplaySession.h"
#include "IInputState.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>
#include <QTabletEvent>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <string>

namespace Receiver {

namespace {

constexpr int kTabletSupported = 2;
const char* const kAllowanceKey = "Internal.MouseEventsSinceLastTabletEvent";

// One report per process, as a misbehaving device sends such events in streams.
std::atomic<bool> g_invalidPointerReported{false};

} // namespace

const char* TabletState::tabletEventName(QEvent::Type type)
{
    switch (type) {
    case QEvent::TabletEnterProximity:
        return "TabletEnterProximity";
    case QEvent::TabletLeaveProximity:
        return "TabletLeaveProximity";
    case QEvent::TabletMove:
        return "TabletMove";
    case QEvent::TabletPress:
        return "TabletPress";
    case QEvent::TabletRelease:
        return "TabletRelease";
    default:
        return nullptr;
    }
}

TabletState::TabletState(IDisplaySession& session, IDisplayModel* parent) : ITabletState(parent), m_session(session) {}

TabletState::~TabletState()
{
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TabletState::onConnect()
{
    // The application's event filter and the view belong to the UI thread; a connection report
    // from another thread is handed over to it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                try {
                    onConnect();
                } catch (const std::exception& e) {
                    LOG_ERROR("TabletState::onConnect: " << e.what());
                }
            },
            Qt::QueuedConnection);
        return;
    }
    KeybdMouseSession* keeper = m_session.getKeybdMouseSession();
    if (!keeper)
        return;
    m_tabletInputEnabled = false;
    const OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr channel = keeper->getKeybdMouseSession();
    if (channel->getTabletSupport() == kTabletSupported)
        enableTabletInput();
}

void TabletState::enableTabletInput()
{
    TELVANE_ASSERT_UI_THREAD();
    installEventFilters();
    try {
        viewWidget(getParent()->getView())->setAttribute(Qt::WA_TabletTracking);
    } catch (const Utilities::Exception& e) {
        LOG_WARN("TabletState::enableTabletInput: " << e.what());
    }
    m_tabletInputEnabled = true;
}

void TabletState::onDisconnect()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { onDisconnect(); }, Qt::QueuedConnection);
        return;
    }
    if (m_tabletInputEnabled && m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_filterInstalled = false;
    }
}

void TabletState::installEventFilters()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        m_filterInstalled = true;
    }
}

int TabletState::mouseEventAllowance() const
{
    try {
        if (Utilities::IProperties* properties = PropertiesGlobalAccessor::Properties())
            return properties->get<int>(kAllowanceKey);
    } catch (const std::exception& e) {
        LOG_DEBUG(kAllowanceKey << " not read (" << e.what() << "); using " << kDefaultMouseEventAllowance);
    }
    return kDefaultMouseEventAllowance;
}

bool TabletState::inTabletMode()
{
    if (!m_inProximity)
        return false;
    if (mouseEventAllowance() >= m_mouseEventsSinceTablet)
        return true;
    m_inProximity = false;
    return false;
}

std::shared_ptr<QTabletEvent> TabletState::adjustedCopy(QTabletEvent* event)
{
    return std::make_shared<QTabletEvent>(event->type(), event->posF(), event->globalPosF(), event->deviceType(),
                                          event->pointerType(), event->pressure(), event->xTilt(), event->yTilt(),
                                          event->tangentialPressure(), event->rotation(), event->z(),
                                          event->modifiers(), event->uniqueId(), Qt::NoButton, event->buttons());
}

bool TabletState::forwardToInputState(QTabletEvent* event)
{
    try {
        return getParent()->getComponent<IInputState>().tabletEvent(event);
    } catch (const Utilities::Exception& e) {
        LOG_WARN("TabletState: " << e.what());
        return false;
    }
}

void TabletState::tabletEvent(QTabletEvent* event)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!m_tabletInputEnabled)
        return;
    m_mouseEventsSinceTablet = 0;
    const auto type = event->type();
    if (type != QEvent::TabletPress && type != QEvent::TabletRelease && type != QEvent::TabletMove)
        return;
    const auto copy = adjustedCopy(event);
    event->setAccepted(forwardToInputState(copy.get()));
}

bool TabletState::handleTabletProximityEvent(std::shared_ptr<QTabletEvent> event)
{
    const bool entering = event && event->type() == QEvent::TabletEnterProximity;
    const bool changed = entering != m_inProximity;
    m_inProximity = entering;
    return changed;
}

bool TabletState::checkTabletEvent(QTabletEvent* event)
{
    const auto pointer = event->pointerType();
    if (pointer == QTabletEvent::Pen || pointer == QTabletEvent::Eraser)
        return true;
    if (!g_invalidPointerReported.exchange(true))
        LOG_ERROR("invalid tablet event type: " << static_cast<int>(pointer));
    return false;
}

bool TabletState::eventFilter(QObject*, QEvent* event)
{
    TELVANE_ASSERT_UI_THREAD();
    const auto type = event->type();
    std::shared_ptr<QTabletEvent> copy;
    if (tabletEventName(type)) {
        auto* tablet = static_cast<QTabletEvent*>(event);
        if (!checkTabletEvent(tablet))
            return false;
        copy = adjustedCopy(tablet);
    }
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        ++m_mouseEventsSinceTablet;
        return false;
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        m_mouseEventsSinceTablet = 0;
        if (handleTabletProximityEvent(copy))
            forwardToInputState(copy.get());
        return false;
    default:
        return false;
    }
}

} // namespace Receiver
