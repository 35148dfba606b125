#pragma once

#include "IIceProxyTransform.h"

#include <Ice/Connection.h>

#include <string>

namespace Utilities {

// The transforms that aim sender-side proxies at the addresses the receiver uses. Addresses are
// compared whole (sameHost), never as substrings, and every host is checked and quoted
// (iceHostText) before it enters a proxy string.

// Keeps only the endpoints whose host is the connection's local address; with no local address
// known, keeps every endpoint.
class IceProxyLocalConnectionFilter : public IIceProxyTransform {
public:
    explicit IceProxyLocalConnectionFilter(Ice::ConnectionPtr connection);
    Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) override;

private:
    Ice::ConnectionPtr m_connection;
};

// Splices endpoint text in as the first endpoints (end it with ':' to keep the former first
// endpoint separate); empty text returns the proxy as it came.
class IceProxyPublishedEndpoints : public IIceProxyTransform {
public:
    explicit IceProxyPublishedEndpoints(std::string endpoints);
    Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) override;

private:
    std::string m_endpoints;
};

// Adds copies of the endpoints with the host replaced by the connection's local address, before
// the existing ones; unchanged when the local address is unknown or already an endpoint's host.
class IceProxyInsertLocalAddress : public IIceProxyTransform {
public:
    explicit IceProxyInsertLocalAddress(Ice::ConnectionPtr connection);
    Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) override;

private:
    Ice::ConnectionPtr m_connection;
};

// Adds a copy of the last endpoint with the local address at the end; same conditions as insert.
class IceProxyAppendLocalAddress : public IIceProxyTransform {
public:
    explicit IceProxyAppendLocalAddress(Ice::ConnectionPtr connection);
    Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) override;

private:
    Ice::ConnectionPtr m_connection;
};

// Keeps the first endpoint only, with its host replaced by the address. The constructor throws
// Utilities::Exception for an address that is not a host (iceHostText).
class IceProxyReplaceAddress : public IIceProxyTransform {
public:
    explicit IceProxyReplaceAddress(const std::string& address);
    Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) override;

private:
    std::string m_hostText;
};

// Makes Ice try the endpoints in their listed order.
class IceProxyOrderedSelection : public IIceProxyTransform {
public:
    Ice::ObjectPrx transform(const Ice::ObjectPrx& proxy) override;
};

} // namespace Utilities
