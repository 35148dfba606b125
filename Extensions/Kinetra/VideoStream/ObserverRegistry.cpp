#include "ObserverRegistry.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <mutex>

namespace {

// Recursive: removing a servant may release the last hold on an observer, whose destructor
// removes the servants below it on the same thread.
std::recursive_mutex& registryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

Ice::Identity ObserverRegistry::serve(const ConnectionHolder& holder, const Ice::ObjectPtr& servant,
                                      const std::string& name)
{
    const std::shared_ptr<INetwork> network = holder.connection ? holder.connection->network() : nullptr;
    if (!network) {
        throw Utilities::Exception("ObserverRegistry::serve - the connection has no network to serve " + name + " on");
    }
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    network->registerLocalService(servant, name);
    return network->getLocalServiceIdent(name);
}

void ObserverRegistry::remove(const ConnectionHolder& holder, const std::string& name)
{
    try {
        const std::shared_ptr<INetwork> network = holder.connection ? holder.connection->network() : nullptr;
        if (!network) {
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        network->removeLocalService(name);
    } catch (const std::exception& failure) {
        LOG_WARN(name << " could not be removed: " << failure.what());
    } catch (...) {
        LOG_WARN(name << " could not be removed");
    }
}

std::map<std::string, std::string> ObserverRegistry::served(const ConnectionHolder& holder)
{
    const std::shared_ptr<INetwork> network = holder.connection ? holder.connection->network() : nullptr;
    if (!network) {
        return {};
    }
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return network->getRegisteredLocalServices();
}
