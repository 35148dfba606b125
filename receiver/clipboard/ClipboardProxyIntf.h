#pragma once

#include <ClipboardProxyIceIntf.h>

#include <Ice/Ice.h>
#include <IceUtil/Handle.h>
#include <IceUtil/Shared.h>

#include <string>
#include <vector>

// The clipboard proxy servant's endpoint as its servant and its owner see it. The first four
// operations call the registered client; the do* operations serve the client's calls.
namespace OrvClipboard {

class ClipboardProxyIntf : public IceUtil::Shared {
public:
    ~ClipboardProxyIntf() override = default;

    virtual void update(const std::vector<std::string>& types) = 0;
    virtual void setData(const ClipboardData& data) = 0;
    virtual void render(const std::string& type) = 0;
    virtual void setFilter(const std::string& filter) = 0;
    virtual void doUpdate(const std::vector<std::string>& types) = 0;
    virtual void doSetData(const ClipboardData& data) = 0;
    virtual void doRender(const std::string& type) = 0;
    virtual void doSetFilter(const std::string& filter) = 0;
    // A registration must carry the per-run secret in its context (ClipboardProxySecret).
    virtual void doRegisterClient(const Ice::ObjectPrx& client, const Ice::Context& context) = 0;
    // The client's object of that identity, reached over caller (the registering request's
    // connection; null for an in-process call: by identity alone).
    virtual void doRegisterClient(const Ice::Identity& client, const Ice::ConnectionPtr& caller,
                                  const Ice::Context& context) = 0;
    virtual std::string getProxyString() const = 0;
    virtual void sendFilterString() = 0;
    // Whether a call over caller comes from the registered client.
    virtual bool isClientCall(const Ice::ConnectionPtr& caller) = 0;
};
typedef IceUtil::Handle<ClipboardProxyIntf> ClipboardProxyIntfPtr;

} // namespace OrvClipboard
