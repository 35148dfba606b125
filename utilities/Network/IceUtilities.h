#pragma once

#include <Ice/Connection.h>

#include <string>

namespace IceUtilities {

// The local IP address, as text, of the IP transport under a connection's top layer (the TCP
// connection beneath TLS). Empty when the connection is null, yields no information, has no
// underlying layer (a connection without TLS) or one that is not IP, or when Ice fails on the
// way. Never throws; any thread.
std::string getLocalIpAddressFromConnection(const Ice::ConnectionPtr& connection);

// The peer's IP address, as text, of the IP transport under a connection's top layer (the TCP
// connection beneath TLS). IceUtil::NullHandleException for a null connection; empty when the
// connection yields no information, has no underlying layer or one that is not IP, or when Ice
// fails on the way. Any thread.
std::string getRemoteIpAddressFromConnection(const Ice::ConnectionPtr& connection);

} // namespace IceUtilities
