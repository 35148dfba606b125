/*
 * The constructor looks the toolbar up once, so a toolbar added to the window later is not found.
 */
#include "receiver/connection/ConnectionUserInterface.h"

ConnectionUserInterface::ConnectionUserInterface(QWidget* displayView)
    : m_outputView(displayView), m_toolbar(findToolbar(displayView))
{
}

QWidget* ConnectionUserInterface::findToolbar(QWidget* view)
{
    if (view == nullptr) {
        return nullptr;
    }
    return view->window()->findChild<QWidget*>(QStringLiteral("Toolbar"));
}
