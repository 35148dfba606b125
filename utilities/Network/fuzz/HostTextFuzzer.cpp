// Typed sender addresses and host texts: parsing never crashes, and every host that the checks
// accept yields a proxy with exactly one endpoint on that host, so no accepted text can add
// endpoints or options to a proxy string.
#include "utilities/Exception.h"
#include "utilities/Log/Logger.h"
#include "utilities/Network/IceHostText.h"
#include "utilities/Network/IceProxyBuilder.h"
#include "utilities/Network/SocketAddress.h"

#include <Ice/Ice.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

Ice::CommunicatorPtr communicator()
{
    static Ice::CommunicatorPtr instance = [] {
        g_logger.setLevel(Utilities::Log::FATAL);
        Ice::CommunicatorPtr made = Ice::initialize();
        std::atexit([] { communicator()->destroy(); });
        return made;
    }();
    return instance;
}

std::string endpointHost(const Ice::ObjectPrx& proxy)
{
    const Ice::EndpointSeq endpoints = proxy->ice_getEndpoints();
    if (endpoints.size() != 1) {
        std::abort();
    }
    const Ice::IPEndpointInfoPtr info = Ice::IPEndpointInfoPtr::dynamicCast(endpoints.front()->getInfo());
    if (!info) {
        std::abort();
    }
    return info->host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Utilities::SocketAddress address(text, 443, true);
    (void)address.displayAddress();
    for (const std::string& host : {text, address.hostname()}) {
        std::string hostText;
        try {
            hostText = Utilities::iceHostText(host);
        } catch (const Utilities::Exception&) {
            continue;
        }
        const Ice::ObjectPrx proxy = communicator()->stringToProxy("id:tcp -h " + hostText + " -p 1");
        if (!Utilities::sameHost(endpointHost(proxy), host)) {
            std::abort();
        }
        const Ice::ObjectPrx start = communicator()->stringToProxy("id:tcp -h h.example -p 2");
        const Ice::ObjectPrx rewritten = Utilities::IceProxyBuilder::replaceHostAndPort(start, host, 9u);
        if (!Utilities::sameHost(endpointHost(rewritten), host)) {
            std::abort();
        }
    }
    return 0;
}
