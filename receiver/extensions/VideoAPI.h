#pragma once

#include <map>
#include <memory>
#include <string>

class ExtensionObject;
class ICompositor;

// Hands the session's compositor to a connection's extension objects that render video. Runs on
// the connect thread; walks the objects in key order and catches nothing: a misconfigured object
// or an extension's exception ends the walk (earlier objects keep what they were given).
namespace VideoAPI {

using ObjectMap = std::map<std::string, std::shared_ptr<ExtensionObject>>;

// Gives the compositor to every object with the Video feature whose mode takes the host's
// compositor. Throws Utilities::Exception for an object with the Video feature that does not
// implement IVideoClient.
void initializeComponents(const std::shared_ptr<ICompositor>& compositor, const ObjectMap& objects);

// The compositor of the first object that supplies its own, or empty. Throws Utilities::Exception
// as initializeComponents does, and for an object that says it supplies one but returns none.
std::shared_ptr<ICompositor> getCompositor(const ObjectMap& objects);

} // namespace VideoAPI
