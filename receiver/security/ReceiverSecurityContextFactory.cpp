#include "ReceiverSecurityContextFactory.h"

#include "OtherSecurityContexts.h"

#include <algorithm>

namespace SecurityNS {

ReceiverSecurityContext* ReceiverSecurityContextFactory::createReceiverSecurityContext(
    std::vector<AuthenticationMethod> methods, const ISenderSecurityIntfPrx& sender, std::string host,
    const std::string& authenticatorId, const std::string& reconnectInfo)
{
    const auto offers = [&methods](AuthenticationMethod method) {
        return std::find(methods.begin(), methods.end(), method) != methods.end();
    };
    if (!reconnectInfo.empty()) {
        return new ReconnectReceiverSecurityContext(host, sender, reconnectInfo);
    }
    if (!authenticatorId.empty() || methods.empty()) {
        return nullptr;
    }
    if (offers(AuthMethodAnonymous)) {
        return new AnonymousReceiverSecurityContext(host, sender);
    }
    if (offers(AuthMethodUserDomainPassword) || methods.front() == AuthMethodPassword) {
        return new ReceiverSecurityContext(host, sender);
    }
    return new PamReceiverSecurityContext(host, sender);
}

} // namespace SecurityNS
