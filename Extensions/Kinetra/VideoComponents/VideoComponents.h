#pragma once

#include "VideoComponentsFwd.h"

#include <memory>

class ISystemInterface;

namespace Utilities {
class IProperties;
}

// The process-wide door to the component framework: owns the one registry (a PluginRegistry with
// the built-in components and the plug-ins), registers the properties that must exist before
// plug-ins load and those every registered component asks for, and hands out fresh info, factory
// and builder objects over the registry.
//
// Threads: any. One recursive mutex guards every operation, so the first initialisation with its
// plug-in loading and property registration runs once and completely before another thread gets
// the registry. Exceptions of the property system pass to the caller.
class VideoComponents {
public:
    // Creates the registry over system unless one exists: whoever comes first decides, so a later
    // call changes nothing, also after a query made the registry without a system interface.
    static void initializeWithSystem(ISystemInterface* system);
    // Makes registry the process-wide one, registers the pre-loading properties, loads the plug-ins
    // of a PluginRegistry and registers the component properties. An empty pointer throws
    // "Invalid registery supplied to the VideoComponent System" and keeps the previous registry.
    static void initializeWithRegistry(IVideoComponentRegistryPtr registry);
    // The next four create the registry without a system interface when none exists yet: then no
    // plug-in loads and no component setting is registered.
    static IVideoComponentRegistryPtr getRegistry();
    static std::shared_ptr<VideoComponentInfo> createInfo();
    static std::shared_ptr<VideoComponentFactory> createFactory();
    static std::shared_ptr<VideoComponentBuilder> createBuilder();
    // Drops the process-wide registry; it ends when its last holder lets it go.
    static void resetRegistry();
    // Adds every registered component's properties; a key that exists keeps its registration.
    static void registerComponentProperties(const std::shared_ptr<Utilities::IProperties>& properties);

private:
    static IVideoComponentRegistryPtr registryOrDefault();
};

// Adds "Video.Components.PluginDir" (application path + "/Extensions/Video") and
// "Video.Capturers.Reliable" ("NullCapturer") when the registry's system has a property system.
void registerPreLoadingProperties(const IVideoComponentRegistryPtr& registry);
