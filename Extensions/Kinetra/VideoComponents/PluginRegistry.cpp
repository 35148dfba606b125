#include "PluginRegistry.h"

#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Exception.h"
#include "utilities/LibraryLoader/LibraryLoader.h"
#include "utilities/LibraryLoader/LibraryRefusedException.h"
#include "utilities/LibraryLoader/TrustedFolderAuthenticator.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kPluginDirKey = "Video.Components.PluginDir";

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool hasLibraryEnding(const std::string& path)
{
    return endsWith(path, ".dll") || endsWith(path, ".so") || endsWith(path, ".dylib");
}

} // namespace

PluginRegistry::PluginRegistry(ISystemInterface* system, bool registerBuiltIns)
    : VideoComponentRegistry(system, registerBuiltIns)
{
}

PluginRegistry::PluginRegistry(ISystemInterface* system, BuiltInComponents builtIns)
    : VideoComponentRegistry(system, std::move(builtIns))
{
}

PluginRegistry::~PluginRegistry()
{
    // The plug-ins' code must stay mapped until the last of their metadata objects is gone, so the
    // registrations go before the libraries close.
    unloadPlugins();
    clear();
    m_libraries.clear();
}

void PluginRegistry::loadPlugins(const std::vector<std::string>& paths)
{
    try {
        if (paths.empty())
            loadAllPlugins();
        else
            loadListedPlugins(paths);
    } catch (const std::exception& e) {
        LOG_DEBUG("Unable to load any plugins: " << e.what());
    }
}

void PluginRegistry::loadAllPlugins()
{
    ISystemInterface* system = getSystemInterface();
    if (system == nullptr)
        throw Utilities::Exception("Resource is not valid");
    std::shared_ptr<Utilities::IProperties> properties = system->properties();
    if (!properties)
        return;
    const fs::path folder = properties->get<std::string>(kPluginDirKey);
    // status follows links and throws on an error other than a missing entry.
    if (!fs::exists(fs::status(folder)))
        return;
    for (fs::recursive_directory_iterator walk(folder), end; walk != end; ++walk) {
        std::error_code ignored;
        const std::string path = walk->path().string();
        if (!fs::is_directory(walk->status(ignored)) && hasLibraryEnding(path))
            loadPlugin(path);
    }
}

void PluginRegistry::loadListedPlugins(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        loadPlugin(path);
}

std::shared_ptr<Utilities::LibraryLoader> PluginRegistry::open(const std::string& path) const
{
    ISystemInterface* system = getSystemInterface();
    if (system == nullptr)
        throw Utilities::LibraryRefusedException("no program folder to trust without a system interface");
    return std::make_shared<Utilities::LibraryLoader>(
        path, std::make_shared<TrustedFolderAuthenticator>(system->getApplicationPath()));
}

void PluginRegistry::loadPlugin(const std::string& path)
{
    std::shared_ptr<Utilities::LibraryLoader> library;
    InitFunction init = nullptr;
    try {
        library = open(path);
        init = library->getFunction<InitFunction>("VideoComponentPluginInit");
    } catch (const Utilities::LibraryRefusedException& e) {
        // Only libraries the program's own folder vouches for are opened; a refused one is
        // skipped like one that does not open, and the reason stays at DEBUG.
        LOG_DEBUG("Refused video plugin " << path << ": " << e.what());
        return;
    } catch (...) {
        // A file that does not open or has no init entry is skipped without a word.
        return;
    }
    // Kept before the init entry runs: whatever it registers before a failure lives in its code.
    // A path loaded before keeps one loader, the new one: it was opened before the old one is let
    // go, so the library stays mapped for the components its first init registered.
    m_libraries[path] = library;
    try {
        init(this, g_logger);
    } catch (...) {
        // The library stays loaded with what it registered; the walk goes on.
        return;
    }
    // The text alone after the level: the line names no method.
    if (g_logger.isEnabled(Utilities::Log::INFO))
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::INFO)) +
                            "Loaded Video Plugin: " + path + "\n");
}

void PluginRegistry::unloadPlugins()
{
    for (const auto& entry : m_libraries) {
        try {
            entry.second->getFunction<UnloadFunction>("VideoComponentPluginUnload")(this);
        } catch (...) {
            // A plug-in without an unload entry, or whose entry fails, has nothing more to say.
        }
    }
}

std::vector<std::string> PluginRegistry::loadedPlugins() const
{
    std::vector<std::string> paths;
    for (const auto& entry : m_libraries)
        paths.push_back(entry.first);
    return paths;
}
