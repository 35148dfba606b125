#pragma once

#include <Ice/Communicator.h>
#include <Ice/Connection.h>
#include <Ice/Identity.h>
#include <Ice/Proxy.h>

#include <map>
#include <string>

// The connection's handle on the sender's main interface. Every object proxy it returns names
// the host and port the receiver dialled, carries the connection's time-out and only secure
// endpoints. A null (closed) proxy fails with IceUtil::NullHandleException; Ice failures of the
// remote call reach the caller, except for the four version texts, which answer empty. Any
// thread; see SenderProxy for the locking.
class ISenderProxy {
public:
    using ServiceMap = std::map<std::string, Ice::ObjectPrx>;

    virtual ~ISenderProxy() = default;
    virtual void sync() = 0;
    virtual void ping() = 0;
    // Closes the sender connection (forcefully, or gracefully after the outstanding calls) and
    // drops both proxies; a second close fails with IceUtil::NullHandleException.
    virtual void close(bool forceful) = 0;
    // Oneway.
    virtual void connectionComplete() = 0;
    // Oneway.
    virtual void setSyncTimeout(unsigned int milliseconds) = 0;
    virtual std::string getTransportCapabilities() = 0;
    virtual int getSyncTimeout() = 0;
    virtual Ice::ObjectPrx getSenderDisplay() = 0;
    virtual Ice::ObjectPrx getLens() = 0;
    virtual Ice::ObjectPrx getCodecIntf() = 0;
    virtual Ice::ObjectPrx getStreamControl() = 0;
    virtual Ice::ObjectPrx getSenderDeviceFactory() = 0;
    virtual ServiceMap services() = 0;
    // Null once closed; never fails.
    virtual Ice::ObjectPrx rawTwowayProxy() = 0;
    // Tells the sender which identity to call back over the connection.
    virtual void registerReceiver(const Ice::Identity& identity) = 0;
    virtual Ice::ConnectionPtr connection() = 0;
    virtual std::string getVordaVersion() = 0;
    virtual std::string getVordaOs() = 0;
    virtual std::string getVordaArch() = 0;
    virtual std::string getVordaModel() = 0;
    virtual Ice::CommunicatorPtr communicator() = 0;
    // Moves the connection to the sender's accelerated-transport interface.
    virtual void switchToVessa() = 0;
};
