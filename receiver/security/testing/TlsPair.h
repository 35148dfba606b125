#pragma once

#include <Ice/Ice.h>

#include <string>

// Two communicators over loopback TLS: a sender with one adapter on "ssl -h 127.0.0.1 -p 0"
// presenting certFile/keyFile, and a receiver whose TLS layer checks nothing on its own (as the
// program configures it) and trusts the certificates of trustedFile when one is given. Both are
// destroyed by the destructor.
namespace Security {
namespace Testing {

class TlsPair {
public:
    TlsPair(const std::string& certFile, const std::string& keyFile, const std::string& trustedFile = std::string());
    ~TlsPair();
    TlsPair(const TlsPair&) = delete;
    TlsPair& operator=(const TlsPair&) = delete;

    // A proxy on the receiver's communicator to servant, added to the sender's adapter as name,
    // dialled to host (which must resolve to 127.0.0.1).
    Ice::ObjectPrx add(const Ice::ObjectPtr& servant, const std::string& name, const std::string& host = "127.0.0.1");

    Ice::CommunicatorPtr sender;
    Ice::CommunicatorPtr receiver;
    Ice::ObjectAdapterPtr adapter;
    int port = 0;
};

} // namespace Testing
} // namespace Security
