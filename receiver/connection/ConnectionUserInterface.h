#pragma once

#include "receiver/connection/IConnectionUserInterface.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The per-connection user-interface services: the session's display view and the toolbar found in
// the view's window, the child widget named "Toolbar" at any depth. Both are guarded pointers, so
// a window that goes leaves null behind. Made on the connecting thread and moved to the
// application's thread; the widgets are used there only.
class ConnectionUserInterface : public QObject, public IConnectionUserInterface {
public:
    explicit ConnectionUserInterface(QWidget* displayView);

    QWidget* outputView() const override { return m_outputView.data(); }
    QWidget* toolbar() const override { return m_toolbar.data(); }

    // The child named "Toolbar" of view's top-level window, searched recursively; null without one.
    static QWidget* findToolbar(QWidget* view);

private:
    QPointer<QWidget> m_outputView;
    QPointer<QWidget> m_toolbar;
};
