#pragma once

#include "receiver/connection/IConnectionUserInterface.h"

#include <QPointer>
#include <QWidget>

// The per-connection user-interface services: the session's display view and the toolbar found in
// the view's window, the child widget named "Toolbar" at any depth. Both are guarded pointers, so
// a window that goes leaves null behind. Made on the connecting thread; it posts nothing and
// handles no events, so it may be released on any thread, while the widgets are used on the UI
// thread only.
class ConnectionUserInterface : public IConnectionUserInterface {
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
