#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <Ice/Identity.h>
#include <Ice/ObjectF.h>

#include <map>
#include <string>

// Serves the receiver's VideoStream observers on a connection's network. The network holds no
// lock of its own, and the observers register and remove servants from the connect thread and
// from the sender's notices on Ice server threads alike, so every change made here is serialised
// by one lock.
class ObserverRegistry {
public:
    // Registers the servant under the name and returns the identity it got. Throws
    // Utilities::Exception when the connection has no network, and what the network throws.
    static Ice::Identity serve(const ConnectionHolder& holder, const Ice::ObjectPtr& servant, const std::string& name);
    // Removes the servant of that name; a missing network or name is not an error. Never throws.
    static void remove(const ConnectionHolder& holder, const std::string& name);
    // The network's local services (name to proxy text), read under the same lock, so that a
    // look while the tree is changing them sees one state or the other. Empty without a network.
    static std::map<std::string, std::string> served(const ConnectionHolder& holder);
};
