#pragma once

#include "ITabletState.h"

#include <QEvent>

#include <memory>

class QTabletEvent;

namespace Receiver {

class IDisplaySession;

// Whether the pen is in use, and the way of pen input to the input state. While the sender can
// inject tablet input, an application-wide event filter follows proximity (enter and leave) and
// counts the mouse presses, releases and moves seen since the last tablet activity: once more of
// them than the allowance ("Internal.MouseEventsSinceLastTabletEvent") arrived, the pen is taken
// as put away. The filter never consumes an event. Runs on the UI thread without locks;
// onConnect and onDisconnect called from another thread (a connection report) are posted to it.
class TabletState : public ITabletState {
    Q_OBJECT

public:
    static constexpr int kDefaultMouseEventAllowance = 20;
    // The Qt event types of the tablet, with their names.
    static const char* tabletEventName(QEvent::Type type);

    TabletState(IDisplaySession& session, IDisplayModel* parent);
    ~TabletState() override;

    // Asks the sender's keyboard-and-mouse channel for tablet support; with support, installs the
    // filter and turns tablet tracking on for the view. Throws IceUtil::NullHandleException when the
    // keyboard-and-mouse keeper holds no channel.
    void onConnect() override;
    void onDisconnect() override;
    void installEventFilters();
    // The filter and the view's tablet tracking, as onConnect does them for a sender with support.
    void enableTabletInput();

    bool inTabletMode() override;
    void tabletEvent(QTabletEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleTabletProximityEvent(std::shared_ptr<QTabletEvent> event);
    bool checkTabletEvent(QTabletEvent* event);

    bool isTabletInputEnabled() const { return m_tabletInputEnabled; }
    int mouseEventsSinceTablet() const { return m_mouseEventsSinceTablet; }

private:
    static std::shared_ptr<QTabletEvent> adjustedCopy(QTabletEvent* event);
    bool forwardToInputState(QTabletEvent* event);
    int mouseEventAllowance() const;

    IDisplaySession& m_session;
    bool m_inProximity = false;
    bool m_tabletInputEnabled = false;
    bool m_filterInstalled = false;
    int m_mouseEventsSinceTablet = 0;
};

} // namespace Receiver
