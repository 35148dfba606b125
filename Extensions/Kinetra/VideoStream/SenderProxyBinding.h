#pragma once

#include <Ice/Connection.h>
#include <Ice/Proxy.h>

#include <string>

// Proxies the sender hands over (its sources, pipelines, cursor source and offered interfaces)
// name endpoints of the sender's choosing. The receiver uses them only over the connection the
// session already has with that sender, never dialling what the sender names: every such proxy
// is bound to that connection before a wrapper is made from it. Stateless; any thread.
class SenderProxyBinding {
public:
    // The connection the proxy's calls travel over, without dialling: empty for a null proxy or
    // one that has not made a call yet (or is served in-process).
    static Ice::ConnectionPtr connectionOf(const Ice::ObjectPrx& proxy);

    // The offered proxy fixed to the connection. A null proxy stays null; without a connection the
    // result is null too (logged at WARN with what), so a call through it fails at once instead of
    // reaching out to the named endpoints.
    static Ice::ObjectPrx bind(const Ice::ObjectPrx& offered, const Ice::ConnectionPtr& connection,
                               const std::string& what);
};
