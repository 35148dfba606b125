#include "MainWindowStandIn.h"

#include "DirectoryException.h"
#include "DirectoryFactory.h"
#include "Directory.h"
#include "ReceiverApplication.h"
#include "ReceiverProgramInfo.h"

#include "utilities/Log/LogStream.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPushButton>

namespace Receiver {

MainWindowStandIn::MainWindowStandIn(IReceiverApplication& application) : m_application(application)
{
    setWindowTitle(ReceiverProgramInfo::Instance()->getProductName());
    setObjectName("MainWindow");
    m_controlPanel = new ControlPanelStandIn;
    m_controlPanel->setParent(this);
    m_controlPanel->move(0, 0);
    m_controlPanel->installEventFilter(this);
    setFixedSize(m_controlPanel->size());
}

bool MainWindowStandIn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_controlPanel && event->type() == QEvent::Resize) {
        // The panel's states size the panel; the window follows.
        setFixedSize(m_controlPanel->size());
    }
    return QWidget::eventFilter(watched, event);
}

void ControlPanelStandIn::interactionEnabled(bool enabled)
{
    for (QPushButton* button : {homePB, helpPB, feedbackPB, aboutPB, optionsPB}) {
        button->setEnabled(enabled);
    }
}

void MainWindowStandIn::closeEvent(QCloseEvent* event)
{
    // The window stays until the shutdown has run; the shutdown ends the event loop.
    event->ignore();
    LOG_INFO("The main window was closed; stopping");
    m_application.stop();
}

UIDirectorStandIn::UIDirectorStandIn(IReceiverApplication& application)
    : m_window(std::make_unique<MainWindowStandIn>(application))
{
}

void UIDirectorStandIn::showMainUI()
{
    m_window->show();
    LOG_INFO("The main window is shown");
}

bool UIDirectorStandIn::refreshDirectoryModeHostNames()
{
    try {
        const auto hosts = DirectoryFactory::Instance().createDirectory()->getHostNames();
        LOG_INFO("Directory mode: " << hosts.size() << " senders for this user");
        return true;
    } catch (const Utilities::Exception& exception) {
        LOG_ERROR("Directory mode: " << exception.what());
        return false;
    }
}

UIDirector::Factory UIDirectorStandIn::factory()
{
    return [](int, IReceiverApplication& application, bool, std::shared_ptr<Security::CertificateStore>) {
        return Crestal::CrestalObjectT<UIDirector>::create(new UIDirectorStandIn(application));
    };
}

} // namespace Receiver
