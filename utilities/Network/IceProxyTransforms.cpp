#include "IceProxyTransforms.h"

#include "IceHostText.h"
#include "IceUtilities.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Communicator.h>
#include <Ice/Endpoint.h>

#include <vector>

namespace Utilities {

namespace {

Ice::ObjectPrx parse(const Ice::ObjectPrx& proxy, const std::string& text)
{
    return proxy->ice_getCommunicator()->stringToProxy(text);
}

// The host of an endpoint, from the IP layer of its information (beneath TLS when there is one).
std::string endpointHost(const Ice::EndpointPtr& endpoint)
{
    for (Ice::EndpointInfoPtr info = endpoint->getInfo(); info; info = info->underlying) {
        const Ice::IPEndpointInfoPtr ip = Ice::IPEndpointInfoPtr::dynamicCast(info);
        if (ip) {
            return ip->host;
        }
    }
    return std::string();
}

bool hasEndpointOnHost(const Ice::ObjectPrx& proxy, const std::string& host)
{
    for (const auto& endpoint : proxy->ice_getEndpoints()) {
        if (sameHost(endpointHost(endpoint), host)) {
            return true;
        }
    }
    return false;
}

// The position of the first "-h" option at or after `from`, as a whole word, or npos.
std::size_t findHostOption(const std::string& text, std::size_t from)
{
    for (std::size_t h = text.find("-h", from); h != std::string::npos; h = text.find("-h", h + 1)) {
        const bool startsWord = h == 0 || text[h - 1] == ' ' || text[h - 1] == ':';
        const bool endsWord = h + 2 < text.size() && text[h + 2] == ' ';
        if (startsWord && endsWord) {
            return h;
        }
    }
    return std::string::npos;
}

struct HostSpan {
    std::size_t option; // the "-h"
    std::size_t blank;  // the blank that ends the host
};

// The "-h <host> " at or after `from`; false when no host is followed by a blank.
bool findHostSpan(const std::string& text, std::size_t from, HostSpan& span)
{
    span.option = findHostOption(text, from);
    if (span.option == std::string::npos) {
        return false;
    }
    span.blank = text.find(' ', span.option + 3);
    return span.blank != std::string::npos;
}

// Positions of the colons that separate the identity and the endpoints: colons inside Ice's
// quotes (an IPv6 host, a quoted identity) do not count.
std::vector<std::size_t> separatorColons(const std::string& text)
{
    std::vector<std::size_t> colons;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) {
            quoted = !quoted;
        } else if (text[i] == ':' && !quoted) {
            colons.push_back(i);
        }
    }
    return colons;
}

std::size_t firstColon(const std::string& text)
{
    const auto colons = separatorColons(text);
    return colons.empty() ? std::string::npos : colons.front();
}

std::size_t lastColon(const std::string& text)
{
    const auto colons = separatorColons(text);
    return colons.empty() ? std::string::npos : colons.back();
}

// The local address as "-h" text, or empty when it is unknown.
std::string localHostText(const Ice::ConnectionPtr& connection, std::string& local)
{
    local = IceUtilities::getLocalIpAddressFromConnection(connection);
    return local.empty() ? std::string() : iceHostText(local);
}

} // namespace

IceProxyLocalConnectionFilter::IceProxyLocalConnectionFilter(Ice::ConnectionPtr connection)
    : m_connection(std::move(connection))
{
}

Ice::ObjectPrx IceProxyLocalConnectionFilter::transform(const Ice::ObjectPrx& proxy)
{
    const std::string local = IceUtilities::getLocalIpAddressFromConnection(m_connection);
    Ice::EndpointSeq kept;
    for (const auto& endpoint : proxy->ice_getEndpoints()) {
        if (local.empty() || sameHost(endpointHost(endpoint), local)) {
            if (g_logger.isEnabled(Log::DEBUG)) {
                g_logger.logMessage(std::string(Log::levelWord(Log::DEBUG)) +
                                    "IceProxyLocalConnectionFilter::transform: keeping endpoint " +
                                    endpoint->toString() + "\n");
            }
            kept.push_back(endpoint);
        }
    }
    return proxy->ice_endpoints(kept);
}

IceProxyPublishedEndpoints::IceProxyPublishedEndpoints(std::string endpoints) : m_endpoints(std::move(endpoints)) {}

Ice::ObjectPrx IceProxyPublishedEndpoints::transform(const Ice::ObjectPrx& proxy)
{
    if (m_endpoints.empty()) {
        return proxy;
    }
    std::string text = proxy->ice_toString();
    const std::size_t colon = firstColon(text);
    if (colon == std::string::npos) {
        text += ":" + m_endpoints;
    } else {
        text.insert(colon + 1, m_endpoints);
    }
    return parse(proxy, text);
}

IceProxyInsertLocalAddress::IceProxyInsertLocalAddress(Ice::ConnectionPtr connection)
    : m_connection(std::move(connection))
{
}

Ice::ObjectPrx IceProxyInsertLocalAddress::transform(const Ice::ObjectPrx& proxy)
{
    std::string local;
    const std::string host = localHostText(m_connection, local);
    if (host.empty() || hasEndpointOnHost(proxy, local)) {
        return proxy;
    }
    std::string text = proxy->ice_toString();
    const std::size_t colon = firstColon(text);
    if (colon == std::string::npos) {
        return parse(proxy, text);
    }
    // The copies repeat every endpoint: the first with the local host, the rest unchanged.
    const std::string endpoints = text.substr(colon + 1);
    HostSpan span;
    if (!findHostSpan(endpoints, 0, span)) {
        return proxy;
    }
    const std::string copy =
        ":" + endpoints.substr(0, span.option) + "-h " + host + " " + endpoints.substr(span.blank + 1);
    text.insert(colon, copy);
    return parse(proxy, text);
}

IceProxyAppendLocalAddress::IceProxyAppendLocalAddress(Ice::ConnectionPtr connection)
    : m_connection(std::move(connection))
{
}

Ice::ObjectPrx IceProxyAppendLocalAddress::transform(const Ice::ObjectPrx& proxy)
{
    std::string local;
    const std::string host = localHostText(m_connection, local);
    if (host.empty() || hasEndpointOnHost(proxy, local)) {
        return proxy;
    }
    std::string text = proxy->ice_toString();
    const std::size_t colon = lastColon(text);
    if (colon == std::string::npos) {
        return parse(proxy, text);
    }
    const std::string last = text.substr(colon + 1);
    HostSpan span;
    if (!findHostSpan(last, 0, span)) {
        return proxy;
    }
    text += ":" + last.substr(0, span.option) + "-h " + host + " " + last.substr(span.blank + 1);
    return parse(proxy, text);
}

IceProxyReplaceAddress::IceProxyReplaceAddress(const std::string& address) : m_hostText(iceHostText(address)) {}

Ice::ObjectPrx IceProxyReplaceAddress::transform(const Ice::ObjectPrx& proxy)
{
    const std::string text = proxy->ice_toString();
    HostSpan span;
    if (!findHostSpan(text, 0, span)) {
        return parse(proxy, text);
    }
    std::string tail = text.substr(span.blank + 1);
    const std::size_t next = firstColon(tail);
    if (next != std::string::npos) {
        tail.erase(next);
    }
    return parse(proxy, text.substr(0, span.option) + "-h " + m_hostText + " " + tail);
}

Ice::ObjectPrx IceProxyOrderedSelection::transform(const Ice::ObjectPrx& proxy)
{
    return proxy->ice_endpointSelection(Ice::Ordered);
}

} // namespace Utilities
