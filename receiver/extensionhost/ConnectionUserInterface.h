#pragma once

#include "CustomInvokerT.h"
#include "IConnectionUserInterface.h"

#include <QObject>

class QWidget;

// The user-interface services of one connection: an OutputView over the session's display view
// and, when the view's window has a child widget named "Toolbar" (at any depth), a
// ToolbarUserInterface over that toolbar's domain. The services are built on the UI thread (the
// constructor hands the work over and waits when called elsewhere) and deleted there, since their
// ends touch widgets. Operations from any thread.
class ConnectionUserInterface : public CustomInvokerT<QObject>, public IConnectionUserInterface {
public:
    // displayView may be null (no view and no toolbar then).
    explicit ConnectionUserInterface(QWidget* displayView);

    std::shared_ptr<IUIToolbar> toolbar() override;
    std::shared_ptr<IOutputView> view() override;
    std::future<void> runOnUIThread(std::function<void()> fn) override;

    // The child named "Toolbar" of view's top-level window, searched recursively; null without one.
    // UI thread.
    static QWidget* findToolbar(QWidget* view);

private:
    void makeServices(QWidget* displayView);

    std::shared_ptr<IOutputView> m_view;
    std::shared_ptr<IUIToolbar> m_toolbar;
};
