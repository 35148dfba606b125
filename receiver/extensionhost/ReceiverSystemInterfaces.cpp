#include "ReceiverSystemInterfaces.h"

#include "ApplicationUserInterface.h"
#include "LoggerInterface.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "platform/AppServices/AppServices.h"
#include "utilities/Log/Logger.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>

ReceiverSystemInterfaces::ReceiverSystemInterfaces()
    : m_logger(std::make_shared<LoggerInterface>(g_logger)), m_properties(PropertiesGlobalAccessor::PropertiesPtr()),
      m_stats(Utilities::StatisticsAccessor::instance("Telvane")->root()),
      m_applicationPath(Utilities::getProcessPath())
{
}

std::shared_ptr<ILayoutMonitor> ReceiverSystemInterfaces::layoutMonitor()
{
    return m_layoutMonitor;
}

std::shared_ptr<ISystemLogger> ReceiverSystemInterfaces::logger()
{
    return m_logger;
}

std::shared_ptr<Utilities::IProperties> ReceiverSystemInterfaces::properties()
{
    return m_properties;
}

std::shared_ptr<Utilities::Statistics> ReceiverSystemInterfaces::stats()
{
    return m_stats;
}

std::string ReceiverSystemInterfaces::getApplicationPath()
{
    return m_applicationPath;
}

std::shared_ptr<IUserInterface> ReceiverSystemInterfaces::userInterface()
{
    return m_userInterface;
}

void ReceiverSystemInterfaces::initializeUIInterface(std::shared_ptr<ISettingsWindow> settings)
{
    TELVANE_ASSERT_UI_THREAD();
    auto userInterface = std::make_shared<ApplicationUserInterface>(std::move(settings));
    if (QCoreApplication* application = QCoreApplication::instance()) {
        userInterface->moveToThread(application->thread());
    }
    m_userInterface = std::move(userInterface);
}
