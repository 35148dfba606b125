#pragma once

#include <map>
#include <memory>
#include <string>

class ExtensionObject;
class IReceiverSystem;
class ISenderSystem;

// Hands a connection's legacy-protocol system to its extension objects that take part in the
// legacy protocol. Runs on the connect thread; walks the objects in key order and catches nothing:
// an object with the LegacyProtocol feature that does not implement ILegacyClient throws
// Utilities::Exception and ends the walk, as does an extension's own exception.
namespace LegacyProtocolAPI {

using ObjectMap = std::map<std::string, std::shared_ptr<ExtensionObject>>;

void initializeExtensions(const std::shared_ptr<IReceiverSystem>& system, const ObjectMap& objects);
// The sending side's form; nothing on this host calls it.
void initializeExtensions(const std::shared_ptr<ISenderSystem>& system, const ObjectMap& objects);

} // namespace LegacyProtocolAPI
