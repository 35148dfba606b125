/*
 * Keeps one process-wide factory pointer and lets the base class forward servant creation to
 * whatever is installed there.
 */
#include "IceAppFactory.h"

#include "utilities/Exception.h"

namespace OrvTelvane {

// Null until setInstance is called. The pointer is not owned: replacing it deletes nothing.
IceAppFactory* IceAppFactory::m_instance = nullptr;

IIceAppPtr IceAppFactory::createIceApp(Ice::ObjectAdapterPtr adapter, Receiver::IReceiverApplication& application,
                                       AutomationGuardPtr guard)
{
    IceAppFactory* installed = getInstance();
    // Forwarding to itself would never end.
    if (installed == nullptr || installed == this) {
        // Also reached when the installed object is a plain base instance, whose inherited
        // createIceApp arrives here with itself installed.
        throw Utilities::Exception("IceAppFactory::createIceApp - no concrete application factory is installed");
    }
    return installed->createIceApp(std::move(adapter), application, std::move(guard));
}

IceAppFactory* IceAppFactory::getInstance()
{
    return m_instance;
}

void IceAppFactory::setInstance(IceAppFactory* factory)
{
    m_instance = factory;
}

} // namespace OrvTelvane
