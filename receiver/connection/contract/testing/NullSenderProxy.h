#pragma once

#include "receiver/connection/contract/ISenderProxy.h"

#include <IceUtil/Exception.h>

// A sender proxy with no sender: every call that needs the sender fails as a closed proxy does
// (IceUtil::NullHandleException), the version texts answer empty. Tests derive from it and
// override what their subject asks.
class NullSenderProxy : public ISenderProxy {
public:
    void sync() override { missing(); }
    void ping() override { missing(); }
    void close(bool) override { missing(); }
    void connectionComplete() override { missing(); }
    void setSyncTimeout(unsigned int) override { missing(); }
    std::string getTransportCapabilities() override { return missing(), std::string(); }
    int getSyncTimeout() override { return missing(), 0; }
    Ice::ObjectPrx getSenderDisplay() override { return missing(), nullptr; }
    Ice::ObjectPrx getLens() override { return missing(), nullptr; }
    Ice::ObjectPrx getCodecIntf() override { return missing(), nullptr; }
    Ice::ObjectPrx getStreamControl() override { return missing(), nullptr; }
    Ice::ObjectPrx getSenderDeviceFactory() override { return missing(), nullptr; }
    ServiceMap services() override { return missing(), ServiceMap(); }
    Ice::ObjectPrx rawTwowayProxy() override { return nullptr; }
    void registerReceiver(const Ice::Identity&) override { missing(); }
    Ice::ConnectionPtr connection() override { return missing(), nullptr; }
    std::string getVordaVersion() override { return std::string(); }
    std::string getVordaOs() override { return std::string(); }
    std::string getVordaArch() override { return std::string(); }
    std::string getVordaModel() override { return std::string(); }
    Ice::CommunicatorPtr communicator() override { return missing(), nullptr; }
    void switchToVessa() override { missing(); }

private:
    static void missing() { throw IceUtil::NullHandleException(__FILE__, __LINE__); }
};
