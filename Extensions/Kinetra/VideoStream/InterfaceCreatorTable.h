#pragma once

#include "IVideoStreamInterfaceProxy.h"

#include <ObservableIce.h>

#include <Ice/Connection.h>

#include <string>
#include <unordered_map>

// The creators a wrapper keeps for the optional interfaces its sender object offers, by interface
// name. Filled while a feature is set up, before the first query or notice reads it; not locked.
class InterfaceCreatorTable {
public:
    InterfaceCreatorTable() { m_creators.max_load_factor(1.0f); }

    // Replaces a creator installed earlier under the name.
    void install(const std::string& name, InterfaceCreator creator);

    // The offered interfaces that have a creator, each proxy bound to the connection first and
    // then made into its wrapper; an empty wrapper is kept under its name. Names without a
    // creator are left out.
    VideoInterfaces convert(const VideoStream::InterfaceMap& offered, const Ice::ConnectionPtr& connection) const;

private:
    std::unordered_map<std::string, InterfaceCreator> m_creators;
};
