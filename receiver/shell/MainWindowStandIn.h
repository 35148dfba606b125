#pragma once

#include "UIDirector.h"

#include <QWidget>

#include <memory>

namespace Receiver {

// The smallest main window: a top-level window titled with the product name. Closing it asks the
// application to stop (the ordered shutdown), as closing the control panel does. Replaced by the
// real control panel when the UI director exists.
class MainWindowStandIn : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowStandIn(IReceiverApplication& application);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IReceiverApplication& m_application;
};

// The stand-in UI director: shows MainWindowStandIn and does nothing else.
class UIDirectorStandIn : public UIDirector {
public:
    explicit UIDirectorStandIn(IReceiverApplication& application) : m_application(application) {}

    void showMainUI() override;
    void activate() override {}
    void deactivate() override {}
    void disconnectAll() override {}
    bool refreshDirectoryModeHostNames() override;
    void connectAll() override {}

    static UIDirector::Factory factory();

private:
    IReceiverApplication& m_application;
    std::unique_ptr<MainWindowStandIn> m_window;
};

} // namespace Receiver
