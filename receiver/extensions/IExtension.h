#pragma once

#include "utilities/Version.h"

#include <memory>
#include <string>
#include <vector>

class ExtensionObject;
class IConnection;
class IProtocolObject;
class ISystemInterface;

// One extension made by an extension library's create and freed by its destroy; the host holds it
// in a shared_ptr whose deleter keeps the library open. Calls come on the host's threads: start-up
// and shut-down on the main thread, createComponents on each session's connect thread (several
// sessions may call at once). The host owns the system interface and the connections and passes
// plain pointers that outlive the extension's use of them. The order of the operations is fixed:
// the library is compiled separately.
class IExtension {
public:
    virtual ~IExtension() = default;
    // The extension's display name, used in the host's log lines.
    virtual std::string getId() const = 0;
    virtual Version getVersion() const = 0;
    // The extension API the library was built against; the host accepts only its own major and
    // minor parts.
    virtual Version getExtensionAPIVersion() const = 0;
    virtual void initialize(ISystemInterface* system, unsigned modeBits) = 0;
    virtual void shutdown() = 0;
    // The extension's objects for one connection; each is made and freed by the library's code.
    virtual std::vector<std::shared_ptr<ExtensionObject>> createComponents(IConnection* connection,
                                                                           unsigned modeBits) = 0;
    // Lasting protocol objects of the sending side; this host never calls it.
    virtual void addProtocolObjects(std::vector<std::shared_ptr<IProtocolObject>> objects) = 0;
};
