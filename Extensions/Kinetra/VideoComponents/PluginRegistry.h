#pragma once

#include "VideoComponentRegistry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Utilities {
class LibraryLoader;
class Logger;
} // namespace Utilities

// The component registry that also opens component plug-ins: shared libraries below the plug-in
// folder (the property "Video.Components.PluginDir") that export
//   void VideoComponentPluginInit(IVideoComponentRegistry*, Utilities::Logger&)   (required)
//   void VideoComponentPluginUnload(IVideoComponentRegistry*)                       (optional)
// The init entry registers the plug-in's components with this registry; the unload entry runs
// before the registrations are released and the library closed. The slot order of the two
// virtual operations follows the sixteen of the interface and is part of the plug-in contract.
//
// A plug-in is code from disk, so a file is opened only when the trusted-folder rules accept it
// with the program's own folder (the system interface's application path) as the trusted folder
// (a refusal is logged at DEBUG with its path); a file that does not open, lacks the init entry or
// whose init entry throws is passed over without a log line. A path loaded again is initialised
// again (its components are registered twice) and kept once.
//
// Threads: loading runs on the thread that initialises the component system, under its mutex;
// the destructor (unload and close) on whichever thread lets the registry go last.
class PluginRegistry : public VideoComponentRegistry {
public:
    using InitFunction = void (*)(IVideoComponentRegistry*, Utilities::Logger&);
    using UnloadFunction = void (*)(IVideoComponentRegistry*);

    PluginRegistry(ISystemInterface* system, bool registerBuiltIns);
    PluginRegistry(ISystemInterface* system, BuiltInComponents builtIns);
    ~PluginRegistry() override;

    // With an empty list every plug-in of the plug-in folder, otherwise the listed files in order.
    // Never throws a std::exception: a failure that ends the walk is logged at DEBUG.
    virtual void loadPlugins(const std::vector<std::string>& paths);
    // Calls the unload entry of every kept library in path order; the libraries stay open.
    virtual void unloadPlugins();

    // Throws "Resource is not valid" without a system interface and the file system's errors.
    void loadAllPlugins();
    void loadListedPlugins(const std::vector<std::string>& paths);
    // Opens, initialises and keeps one library; swallows every failure.
    void loadPlugin(const std::string& path);

    // The paths of the libraries kept open, ascending.
    std::vector<std::string> loadedPlugins() const;

private:
    std::shared_ptr<Utilities::LibraryLoader> open(const std::string& path) const;

    std::map<std::string, std::shared_ptr<Utilities::LibraryLoader>> m_libraries;
};
