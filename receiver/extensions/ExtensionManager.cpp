#include "receiver/extensions/ExtensionManager.h"

#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/IExtension.h"
#include "receiver/extensions/ILayoutMonitor.h"
#include "receiver/extensions/ISystemInterface.h"
#include "receiver/extensions/ISystemLogger.h"
#include "utilities/Exception.h"
#include "utilities/LibraryLoader/LibraryLoader.h"
#include "utilities/LibraryLoader/NullLibraryAuthenticator.h"
#include "utilities/LibraryLoader/TrustedFolderAuthenticator.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool hasLibraryEnding(const fs::path& file)
{
    // Exact comparison: "libX.DYLIB" or "libX.so.bak" is not a library to open.
    const std::string ending = file.extension().string();
    return ending == ".dll" || ending == ".so" || ending == ".dylib";
}

bool isWanted(const fs::path& file, const std::vector<std::string>& names)
{
    return names.empty() || std::find(names.begin(), names.end(), file.stem().string()) != names.end();
}

} // namespace

void ExtensionManager::ExtensionDetails::operator()(IExtension* extension) const
{
    functions.destroy(extension);
}

ExtensionManager::ExtensionManager(std::weak_ptr<ISystemInterface> system, Cxx::EnumOptions<ExtensionMode> modes,
                                   bool authenticate, std::vector<std::string> names)
    : m_modes(std::move(modes)), m_authenticate(authenticate), m_systemInterface(std::move(system))
{
    loadExtensions(names, m_systemInterface.lock().get());
}

ExtensionManager::~ExtensionManager()
{
    try {
        shutdown();
    } catch (const std::exception& e) {
        LOG_ERROR("an extension failed to shut down: " << e.what());
    }
}

std::shared_ptr<ISystemInterface> ExtensionManager::getSystemInterface() const
{
    return m_systemInterface.lock();
}

void ExtensionManager::loadExtensions(const std::vector<std::string>& names, ISystemInterface* system)
{
    if (system == nullptr) {
        throw Utilities::Exception("ExtensionManager::loadExtensions - a non-null system interface must be provided.");
    }
    const fs::path folder = fs::path(system->getApplicationPath()) / "Extensions";
    std::error_code error;
    if (!fs::exists(folder, error)) {
        return;
    }
    std::vector<std::string> paths;
    fs::recursive_directory_iterator walk(folder, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code statusError;
        if (fs::is_regular_file(walk->status(statusError)) && hasLibraryEnding(walk->path()) &&
            isWanted(walk->path(), names)) {
            paths.push_back(walk->path().string());
        }
    }
    if (error) {
        LOG_WARN("walk of " << folder.string() << " stopped: " << error.message());
    }

    std::shared_ptr<ILibraryAuthenticator> authenticator;
    if (m_authenticate) {
        authenticator = std::make_shared<TrustedFolderAuthenticator>(folder.string());
    } else {
        authenticator = std::make_shared<NullLibraryAuthenticator>();
    }
    for (const auto& path : paths) {
        loadExtension(path, authenticator);
    }
}

void ExtensionManager::loadExtension(const std::string& path, std::shared_ptr<ILibraryAuthenticator> authenticator)
{
    try {
        openExtension(path, std::make_shared<Utilities::LibraryLoader>(path, std::move(authenticator)));
    } catch (const std::exception& e) {
        // A refused file may have been planted, and a file that will not open is a library
        // someone installed that now does nothing. Both are logged at WARN: these lines are
        // written before the log's level is read and are replayed at that level (INFO unless the
        // user chose otherwise), where a debugging line would be dropped.
        LOG_WARN("[" << path << "]" << e.what());
    }
}

void ExtensionManager::openExtension(const std::string& path, std::shared_ptr<Utilities::LibraryLoader> loader)
{
    try {
        auto loadExtension = loader->getFunction<LoadExtensionFunction>("LoadExtension");
        ExtensionDetails details;
        details.loader = std::move(loader);
        details.functions.tableVersion = 1;
        loadExtension(&details.functions);
        const ExtensionFunctions& f = details.functions;
        if (f.destroy == nullptr || f.create == nullptr || f.info == nullptr || f.id == nullptr) {
            throw Utilities::Exception(
                "ExtensionManager::openExtension - Extension did not properly fill out all required functions");
        }
        const char* id = f.id();
        if (id == nullptr) {
            throw Utilities::Exception("ExtensionManager::openExtension - Extension reported no id");
        }
        m_libraries[id] = std::move(details);
    } catch (const std::exception& e) {
        // At WARN for the reason given in loadExtension.
        LOG_WARN("[" << path << "]" << e.what());
    }
}

void ExtensionManager::discoverProperties()
{
    const auto system = m_systemInterface.lock();
    for (const auto& [id, details] : m_libraries) {
        if (details.functions.createProperties == nullptr) {
            LOG_DEBUG("Extension [" << id << "] does not export any properties for discovery");
            continue;
        }
        try {
            details.functions.createProperties(system.get(), modeBits(m_modes));
        } catch (const std::exception& e) {
            LOG_DEBUG("[" << id << "]" << e.what());
        }
    }
}

void ExtensionManager::initializeExtensions()
{
    // A second run would create a second set of extensions beside the first, each initialised
    // against the same host services.
    if (m_initialized) {
        LOG_WARN("extensions are already initialised; the second initialisation is refused");
        return;
    }
    m_initialized = true;
    const auto system = m_systemInterface.lock();
    for (auto& [id, details] : m_libraries) {
        initializeLibrary(system.get(), id, details);
    }
}

void ExtensionManager::initializeLibrary(ISystemInterface* system, const std::string& id, ExtensionDetails& details)
{
    unsigned count = 0;
    try {
        count = details.functions.info();
    } catch (const std::exception& e) {
        LOG_DEBUG("[" << id << "]" << e.what());
        return;
    }
    // The deleter carries the loader and the table only, not the extensions made before it.
    const ExtensionDetails deleter{details.loader, details.functions, {}};
    for (unsigned index = 0; index < count; ++index) {
        try {
            std::shared_ptr<IExtension> extension(details.functions.create(index), deleter);
            if (!extension) {
                LOG_DEBUG("[" << id << "] made no extension of class " << index);
                continue;
            }
            const Version version = extension->getExtensionAPIVersion();
            const Version host(kApiMajor, kApiMinor);
            if (!version.isMajorEqual(host) || !version.isMinorEqual(host)) {
                LOG_WARN("Refusing to load extension '" << extension->getId() << "' due to version mismatch: is '"
                                                        << version.toString() << "', needed major minor: '" << kApiMajor
                                                        << "." << kApiMinor << "'");
                continue;
            }
            extension->initialize(system, modeBits(m_modes));
            details.extensions.push_back(extension);
            LOG_INFO("Loaded extension " << extension->getId() << " [" << extension->getVersion().toString() << "]");
        } catch (const std::exception& e) {
            LOG_DEBUG("[" << id << "]" << e.what());
        }
    }
}

std::vector<std::shared_ptr<IExtension>> ExtensionManager::getExtensions() const
{
    std::vector<std::shared_ptr<IExtension>> all;
    for (const auto& entry : m_libraries) {
        all.insert(all.end(), entry.second.extensions.begin(), entry.second.extensions.end());
    }
    return all;
}

std::map<std::string, std::shared_ptr<ExtensionObject>> ExtensionManager::createObjects(IConnection* connection,
                                                                                        unsigned modeBits)
{
    std::map<std::string, std::shared_ptr<ExtensionObject>> objects;
    for (const auto& entry : m_libraries) {
        for (const auto& extension : entry.second.extensions) {
            LOG_INFO("Loading Extension: " << extension->getId());
            for (auto& object : extension->createComponents(connection, modeBits)) {
                if (!object) {
                    continue;
                }
                LOG_INFO("Adding " << object->getId() << " on to connection.");
                const std::string key = object->uniqueId();
                objects[key] = bindToLibrary(entry.second.loader, std::move(object));
            }
        }
    }
    return objects;
}

std::shared_ptr<ExtensionObject> ExtensionManager::bindToLibrary(std::shared_ptr<Utilities::LibraryLoader> loader,
                                                                 std::shared_ptr<ExtensionObject> object)
{
    // The object is freed by its library's code, so the library must stay mapped until then, even
    // when a connection keeps its objects past the manager's shutdown. Members go in reverse
    // order: the object first, then the library's reference.
    struct Bound {
        std::shared_ptr<Utilities::LibraryLoader> loader;
        std::shared_ptr<ExtensionObject> object;
    };
    auto bound = std::make_shared<Bound>(Bound{std::move(loader), std::move(object)});
    ExtensionObject* raw = bound->object.get();
    return std::shared_ptr<ExtensionObject>(std::move(bound), raw);
}

void ExtensionManager::shutdown()
{
    for (const auto& extension : getExtensions()) {
        extension->shutdown();
    }
    if (const auto system = m_systemInterface.lock()) {
        if (const auto monitor = system->layoutMonitor()) {
            monitor->clearExpired();
        }
        if (const auto logger = system->logger()) {
            logger->clearExpired();
        }
    }
    m_libraries.clear();
}
