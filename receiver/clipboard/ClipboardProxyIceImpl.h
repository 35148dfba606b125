#pragma once

#include "receiver/clipboard/ClipboardProxyIntf.h"

#include <IceUtil/Mutex.h>

// The clipboard proxy's servant: each call of the client goes to its endpoint's handler on the
// dispatching thread. Calls other than registerClient are served only for the registered client's
// connection; others are logged and dropped. The servant and its endpoint hold each other until
// the endpoint removes the servant (release). Ice dispatch threads.
namespace OrvClipboard {

class ClipboardProxyIceImpl : public ClipboardProxyIceIntf {
public:
    explicit ClipboardProxyIceImpl(const ClipboardProxyIntfPtr& endpoint);

    void update(const ClipboardTypeSeq& types, const Ice::Current& current) override;
    void setData(const ClipboardData& data, const Ice::Current& current) override;
    void render(const std::string& typeName, const Ice::Current& current) override;
    void setFilter(const std::string& filter, const Ice::Current& current) override;
    void registerClient(const Ice::Identity& client, const Ice::Current& current) override;

    // Drops the endpoint; later calls fail with Ice's null-handle error.
    void release();

private:
    // The endpoint, when the caller is its registered client; else null, with the refusal logged.
    ClipboardProxyIntfPtr endpointFor(const char* operation, const Ice::Current& current);

    IceUtil::Mutex m_mutex;
    ClipboardProxyIntfPtr m_endpoint;
};
typedef IceUtil::Handle<ClipboardProxyIceImpl> ClipboardProxyIceImplPtr;

} // namespace OrvClipboard
