#pragma once

#include "receiver/director/UIDirector.h"

#include "receiver/ui/controlpanel/ControlForm.h"

#include <QWidget>

#include <memory>

namespace Receiver {

// The control panel the stand-in window holds: the options and launcher window, whose header
// controls interactionEnabled switches.
class ControlPanelStandIn : public ControlForm {
public:
    ControlPanelStandIn() = default;
    void interactionEnabled(bool enabled) override;
};

// The smallest main window: a top-level window titled with the product name that holds the options
// and launcher window, where extensions add their settings pages; the window takes the size the
// launcher's states give the panel. Closing it asks the application to stop (the ordered shutdown),
// as closing the control panel does. Replaced by the real main window when the UI director exists.
class MainWindowStandIn : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowStandIn(IReceiverApplication& application);

    ControlForm* controlPanel() const { return m_controlPanel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IReceiverApplication& m_application;
    ControlForm* m_controlPanel = nullptr;
};

// The stand-in UI director: shows MainWindowStandIn, whose control panel it hands out, and does
// nothing else. The window exists from construction (the extension host reads the control panel
// before the window shows).
class UIDirectorStandIn : public UIDirector {
public:
    explicit UIDirectorStandIn(IReceiverApplication& application);

    void showMainUI() override;
    void activate() override {}
    void deactivate() override {}
    void disconnectAll() override {}
    bool refreshDirectoryModeHostNames() override;
    void connectAll() override {}
    void slotQuasiKey(int) override {}
    void slotQuasiMode(bool) override {}
    void handleVirtualMouseActivated(bool) override {}
    void showToolbar() override {}
    void hideToolbar() override {}
    ControlForm* getControlPanel() override { return m_window->controlPanel(); }

    // Builds the stand-in and registers it under "UIDirector".
    static UIDirector::Factory factory();

private:
    std::unique_ptr<MainWindowStandIn> m_window;
};

} // namespace Receiver
