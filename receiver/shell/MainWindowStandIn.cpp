#include "MainWindowStandIn.h"

#include "DirectoryException.h"
#include "DirectoryFactory.h"
#include "Directory.h"
#include "ReceiverApplication.h"
#include "ReceiverProgramInfo.h"

#include "utilities/Log/LogStream.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace Receiver {

MainWindowStandIn::MainWindowStandIn(IReceiverApplication& application) : m_application(application)
{
    setWindowTitle(ReceiverProgramInfo::Instance()->getProductName());
    setObjectName("MainWindow");
    auto* layout = new QVBoxLayout(this);
    m_controlPanel = new ControlForm(this);
    layout->addWidget(m_controlPanel);
    resize(480, 320);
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
