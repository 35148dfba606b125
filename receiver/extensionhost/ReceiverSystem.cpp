#include "ReceiverSystem.h"

#include "ReceiverSettingsWindowWrapper.h"
#include "ReceiverSystemInterfaces.h"
#include "SettingsWindow.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/extensions/ExtensionManager.h"
#include "utilities/GlobalAccessor.h"
#include "utilities/Log/LogStream.h"

#include <QCoreApplication>
#include <QPointer>

namespace Receiver {

std::shared_ptr<ReceiverSystem> ReceiverSystem::create()
{
    // A second call must neither build the settings window again nor initialise the extensions
    // twice, so the object is only built while none is registered. The registry's lock is not held
    // across the construction: the extensions' initialisation may use the registry from threads of
    // its own. Both calls run on the UI thread, so nothing registers in between.
    auto* registry = Crestal::CrestalRegistry::instance();
    if (registry->contains(m_crestalName)) {
        return registry->get<ReceiverSystem>(m_crestalName);
    }
    return Crestal::CrestalObjectT<ReceiverSystem>::create(new ReceiverSystem());
}

std::shared_ptr<ExtensionManager> ReceiverSystem::getExtensionManager()
{
    return Utilities::GlobalAccessor<ExtensionManager>::Ptr();
}

ReceiverSystem::ReceiverSystem()
{
    createManagers();
}

void ReceiverSystem::createManagers()
{
    LOG_DEBUG("Initialize Extensions");
    auto system = getExtensionManager()->getSystemInterface();
    if (auto* own = dynamic_cast<ReceiverSystemInterfaces*>(system.get())) {
        auto director = Crestal::CrestalRegistry::instance()->get<IUiDirector>(IUiDirector::m_crestalName);
        auto wrapper =
            std::make_shared<ReceiverSettingsWindowWrapper>(QPointer<ControlForm>(director->getControlPanel()));
        auto settings = std::make_shared<SettingsWindow>(wrapper);
        if (QCoreApplication::instance() != nullptr) {
            settings->moveToThread(QCoreApplication::instance()->thread());
        }
        // From here on only the application's user interface holds the settings window.
        own->initializeUIInterface(settings);
    }
    getExtensionManager()->initializeExtensions();
}

} // namespace Receiver
