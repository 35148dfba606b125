#pragma once

#include "ReceiverSecurityContext.h"

#include <string>
#include <vector>

namespace SecurityNS {

// Picks the kind of security context for one attempt to connect. Stateless; any thread.
class ReceiverSecurityContextFactory {
public:
    // A new context owned by the caller, or null for a plug-in authenticator (which this system
    // has none of) and for an empty list of methods; the caller treats null as a failure.
    static ReceiverSecurityContext* createReceiverSecurityContext(std::vector<AuthenticationMethod> methods,
                                                                  const ISenderSecurityIntfPrx& sender,
                                                                  std::string host, const std::string& authenticatorId,
                                                                  const std::string& reconnectInfo);
};

} // namespace SecurityNS
