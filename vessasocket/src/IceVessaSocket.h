#pragma once

// Registration of the transport plug-in "IceVessaSocket" with Ice. Call before creating the
// communicator; with loadOnInitialize false Ice creates the plug-in only for communicators whose
// properties set "Ice.Plugin.IceVessaSocket". Thread-safe as Ice's plug-in registry is.
#include <Ice/Ice.h>

namespace Ice {

void registerIceVessaSocket(bool loadOnInitialize = true);

} // namespace Ice

extern "C" {

// The same as Ice::registerIceVessaSocket, for hosts that resolve it by name.
void ICEregisterIceVessaSocket(bool loadOnInitialize);

// The plug-in factory, with Ice's factory signature; name and arguments are not used.
Ice::Plugin* createIceVessaSocket(const Ice::CommunicatorPtr& communicator, const std::string& name,
                                  const Ice::StringSeq& args);
}
