#pragma once

#include <Ice/Communicator.h>
#include <Ice/Plugin.h>

namespace IceVessaSocket {

// The plug-in Ice creates for each communicator. The constructor installs the endpoint factories
// of "vessasocket", "vessassl" and "vessatls"; initialize starts the transport library when it is
// the first live plug-in of the process and applies the communicator's IceVessaSocket.* properties
// as transport options; destroy stops the transport when it was the last. Called by Ice on the
// thread that creates or destroys the communicator.
class Plugin : public Ice::Plugin {
public:
    // Throws IceUtil::NullHandleException when the communicator has no protocol plug-in facade.
    explicit Plugin(const Ice::CommunicatorPtr& communicator);
    virtual ~Plugin();

    // Throws Ice::PluginInitializationException, naming the reason, when the transport library
    // cannot be started (missing from the build, already stopped in this process, or failing), so
    // that the communicator refuses to start.
    virtual void initialize();
    virtual void destroy();

    // Plug-ins initialised and not yet destroyed in this process. For tests and diagnostics.
    static int activeCount();

private:
    void applyTransportOptions() const;

    Ice::CommunicatorPtr m_communicator;
    bool m_counted;
};
typedef IceUtil::Handle<Plugin> PluginPtr;

} // namespace IceVessaSocket
