#pragma once

#include "receiver/extensions/ExtensionFunctions.h"

#include <memory>
#include <string>
#include <vector>

class ExtensionObject;
class IConnection;
class IExtension;
class ISystemInterface;

namespace Utilities {
class LibraryLoader;
}

namespace WholeRoad {

// libKinetra opened at run time and started in service mode (the sending side), as a sender's
// host would: its entry point "LoadExtension" fills the table, its one extension is made and
// initialised with mode bit 2 (which registers the library's settings for the sending side, builds
// the process's video source manager over the host's displays and loads the component plug-ins
// of the host's program folder), and createServices asks it for a connection's services. The
// destructor shuts the extension down and frees it before the library closes.
//
// Threads: construction and destruction on the host's main thread; createServices on any thread.
// Throws Utilities::Exception when the library cannot be opened or its extension not made.
class KinetraServiceLibrary {
public:
    KinetraServiceLibrary(const std::string& path, ISystemInterface* system);
    ~KinetraServiceLibrary();
    KinetraServiceLibrary(const KinetraServiceLibrary&) = delete;
    KinetraServiceLibrary& operator=(const KinetraServiceLibrary&) = delete;

    // The extension's sending-side objects for the connection, each keeping the library open.
    std::vector<std::shared_ptr<ExtensionObject>> createServices(IConnection* connection);
    // The library's id and its extension's, for the host's report.
    std::string id() const;
    std::string extensionId() const;

private:
    std::shared_ptr<Utilities::LibraryLoader> m_library;
    ExtensionFunctions m_functions{};
    ISystemInterface* m_system;
    std::shared_ptr<IExtension> m_extension;
};

} // namespace WholeRoad
