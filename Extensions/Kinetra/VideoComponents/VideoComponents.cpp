#include "VideoComponents.h"

#include "PluginRegistry.h"
#include "VideoComponentBuilder.h"
#include "VideoComponentFactory.h"
#include "VideoComponentInfo.h"

#include "Properties/IProperties.h"
#include "Properties/PropertyInfo.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <mutex>

namespace {

// Function-local statics: made on first use, and at exit the registry goes before the mutex.
std::recursive_mutex& componentMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

IVideoComponentRegistryPtr& processRegistry()
{
    static IVideoComponentRegistryPtr registry;
    return registry;
}

// Whether the registry was made by an early query, before any host set the system up.
bool& madeWithoutSystem()
{
    static bool flag = false;
    return flag;
}

PropertyInfo defaultProperty(std::string name, std::string value)
{
    PropertyInfo info;
    info.name = std::move(name);
    info.value = std::move(value);
    info.isMutable = true;
    return info;
}

} // namespace

void registerPreLoadingProperties(const IVideoComponentRegistryPtr& registry)
{
    ISystemInterface* system = registry ? registry->getSystemInterface() : nullptr;
    if (system == nullptr)
        return;
    std::shared_ptr<Utilities::IProperties> properties = system->properties();
    if (!properties)
        return;
    properties->addProperty(
        defaultProperty("Video.Components.PluginDir", system->getApplicationPath() + "/Extensions/Video"),
        Utilities::IProperty::DEFAULT);
    properties->addProperty(defaultProperty("Video.Capturers.Reliable", "NullCapturer"), Utilities::IProperty::DEFAULT);
}

void VideoComponents::initializeWithSystem(ISystemInterface* system)
{
    std::lock_guard<std::recursive_mutex> lock(componentMutex());
    if (processRegistry()) {
        if (system == nullptr || !madeWithoutSystem())
            return;
        LOG_INFO("The component system was started without a system interface by an early query; "
                 "starting it again with the host's, so plug-ins and component settings apply");
    }
    initializeWithRegistry(std::make_shared<PluginRegistry>(system, true));
    madeWithoutSystem() = system == nullptr;
}

void VideoComponents::initializeWithRegistry(IVideoComponentRegistryPtr registry)
{
    std::lock_guard<std::recursive_mutex> lock(componentMutex());
    if (!registry)
        throw Utilities::Exception("Invalid registery supplied to the VideoComponent System");
    processRegistry() = registry;
    madeWithoutSystem() = false;
    ISystemInterface* system = registry->getSystemInterface();
    if (system != nullptr)
        registerPreLoadingProperties(registry);
    if (auto* plugins = dynamic_cast<PluginRegistry*>(registry.get()))
        plugins->loadPlugins({});
    if (system != nullptr)
        registerComponentProperties(system->properties());
}

IVideoComponentRegistryPtr VideoComponents::registryOrDefault()
{
    std::lock_guard<std::recursive_mutex> lock(componentMutex());
    if (!processRegistry()) {
        LOG_WARN("Video components queried before the library set-up: no system interface, so plug-ins "
                 "and component settings stay off until the host sets the library up");
        initializeWithSystem(nullptr);
    }
    return processRegistry();
}

IVideoComponentRegistryPtr VideoComponents::getRegistry()
{
    return registryOrDefault();
}

std::shared_ptr<VideoComponentFactory> VideoComponents::createFactory()
{
    return std::make_shared<VideoComponentFactory>(registryOrDefault());
}

std::shared_ptr<VideoComponentInfo> VideoComponents::createInfo()
{
    IVideoComponentRegistryPtr registry = registryOrDefault();
    return std::make_shared<VideoComponentInfo>(registry, std::make_shared<VideoComponentFactory>(registry));
}

std::shared_ptr<VideoComponentBuilder> VideoComponents::createBuilder()
{
    return std::make_shared<VideoComponentBuilder>(createInfo(), createFactory());
}

void VideoComponents::resetRegistry()
{
    std::lock_guard<std::recursive_mutex> lock(componentMutex());
    processRegistry().reset();
    madeWithoutSystem() = false;
}

void VideoComponents::registerComponentProperties(const std::shared_ptr<Utilities::IProperties>& properties)
{
    if (!properties)
        return;
    for (PropertyInfo info : createInfo()->getAllProperties())
        properties->addProperty(std::move(info), Utilities::IProperty::DEFAULT);
}
