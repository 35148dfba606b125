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
    // Whoever comes first decides: a registry made by an early query stays, without a system.
    if (processRegistry())
        return;
    initializeWithRegistry(std::make_shared<PluginRegistry>(system, true));
}

void VideoComponents::initializeWithRegistry(IVideoComponentRegistryPtr registry)
{
    std::lock_guard<std::recursive_mutex> lock(componentMutex());
    if (!registry)
        throw Utilities::Exception("Invalid registery supplied to the VideoComponent System");
    processRegistry() = registry;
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
    if (!processRegistry())
        initializeWithSystem(nullptr);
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
}

void VideoComponents::registerComponentProperties(const std::shared_ptr<Utilities::IProperties>& properties)
{
    if (!properties)
        return;
    for (PropertyInfo info : createInfo()->getAllProperties())
        properties->addProperty(std::move(info), Utilities::IProperty::DEFAULT);
}
