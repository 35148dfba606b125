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

    // When the transport library cannot be started (a call missing from the build, already
    // stopped in this process, or failing), logs one warning naming the reason and applies no
    // options; the communicator starts without the transport, whose sockets fail when made.
    // Throws IceUtil::NullHandleException without a communicator.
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
