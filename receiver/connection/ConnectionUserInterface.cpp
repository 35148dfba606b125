#include "receiver/connection/ConnectionUserInterface.h"

#include <QCoreApplication>
#include <QThread>

ConnectionUserInterface::ConnectionUserInterface(QWidget* displayView)
    : m_outputView(displayView), m_toolbar(findToolbar(displayView))
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        moveToThread(application->thread());
    }
}

QWidget* ConnectionUserInterface::findToolbar(QWidget* view)
{
    if (view == nullptr) {
        return nullptr;
    }
    return view->window()->findChild<QWidget*>(QStringLiteral("Toolbar"));
}
