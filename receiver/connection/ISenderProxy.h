#pragma once

#include <Ice/Identity.h>
#include <Ice/Proxy.h>

// What the legacy protocol layer asks of the receiver's wrapper of the sender's main interface.
// Each getter asks the sender over Ice and returns the object proxy re-targeted to the host and
// port the receiver dialled; Ice errors pass to the caller. Connect-path thread.
class ISenderProxy {
public:
    virtual ~ISenderProxy() = default;
    // Tells the sender which identity to call back over the connection.
    virtual void registerReceiver(const Ice::Identity& identity) = 0;
    virtual Ice::ObjectPrx getSenderDisplay() = 0;
    virtual Ice::ObjectPrx getStreamControl() = 0;
    virtual Ice::ObjectPrx getLens() = 0;
    virtual Ice::ObjectPrx getCodecIntf() = 0;
};
