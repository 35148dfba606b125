#pragma once

#include "receiver/extensions/ExtensionFunctions.h"
#include "receiver/extensions/ExtensionMode.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ExtensionObject;
class IConnection;
class IExtension;
class ILibraryAuthenticator;
class ISystemInterface;

namespace Utilities {
class LibraryLoader;
}

// The host side of the extension library contract. The constructor opens every library in the
// folder "Extensions" beside the executable (with authentication on, only files that nobody but
// the user or root could have placed there), lets each library's "LoadExtension" fill its table and
// files it under the id it reports. discoverProperties lets each library register its properties;
// initializeExtensions creates the extensions, refuses those of another extension API version
// (major and minor must be 20.4) and initialises the rest; createObjects asks them for a
// connection's objects; shutdown tells them to stop and releases the libraries. No failure of one
// library or extension stops the others: a file that does not open as a library, is refused, lacks
// "LoadExtension" or leaves its table incomplete is dropped with a WARN line "[path]reason".
//
// Threads: construction, discoverProperties, initializeExtensions, shutdown and the destructor on
// the main thread; createObjects on any session's connect thread, concurrently, since it only
// reads what initialisation left. The host's system interface must outlive the manager.
class ExtensionManager {
public:
    // One opened library: its loader, its table and the extensions kept from it, in creation order.
    // As a deleter it frees an extension through the library's own destroy, and keeps the library
    // open while the extension exists.
    struct ExtensionDetails {
        std::shared_ptr<Utilities::LibraryLoader> loader;
        ExtensionFunctions functions{};
        std::vector<std::shared_ptr<IExtension>> extensions;

        void operator()(IExtension* extension) const;
    };

    // Opens the libraries at once. names, when not empty, keeps only the files whose stem is one
    // of them. Throws Utilities::Exception when system has expired.
    ExtensionManager(std::weak_ptr<ISystemInterface> system, Cxx::EnumOptions<ExtensionMode> modes, bool authenticate,
                     std::vector<std::string> names);
    virtual ~ExtensionManager();
    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;

    // Runs once; a second call is refused with a WARN line and changes nothing.
    virtual void initializeExtensions();
    // Exceptions from an extension's shutdown reach the caller.
    virtual void shutdown();
    virtual void discoverProperties();
    virtual std::shared_ptr<ISystemInterface> getSystemInterface() const;
    virtual void loadExtensions(const std::vector<std::string>& names, ISystemInterface* system);
    virtual void loadExtension(const std::string& path, std::shared_ptr<ILibraryAuthenticator> authenticator);
    virtual void openExtension(const std::string& path, std::shared_ptr<Utilities::LibraryLoader> loader);

    // Every kept extension: libraries in id order, each library's in creation order.
    std::vector<std::shared_ptr<IExtension>> getExtensions() const;
    // Every extension's objects for the connection, keyed by unique id (a later object with an id
    // already present replaces the earlier). Each object keeps its library open while it exists.
    // Exceptions from an extension reach the caller.
    std::map<std::string, std::shared_ptr<ExtensionObject>> createObjects(IConnection* connection, unsigned modeBits);

    // The extension API version of this host: an extension must match its major and minor parts.
    static constexpr unsigned kApiMajor = 20;
    static constexpr unsigned kApiMinor = 4;

private:
    static std::shared_ptr<ExtensionObject> bindToLibrary(std::shared_ptr<Utilities::LibraryLoader> loader,
                                                          std::shared_ptr<ExtensionObject> object);
    void initializeLibrary(ISystemInterface* system, const std::string& id, ExtensionDetails& details);

    Cxx::EnumOptions<ExtensionMode> m_modes;
    bool m_authenticate;
    std::weak_ptr<ISystemInterface> m_systemInterface;
    std::map<std::string, ExtensionDetails> m_libraries;
    bool m_initialized = false;
};
