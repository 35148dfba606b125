#pragma once

#include "receiver/clipboard/ClipboardProxyIceImpl.h"
#include "receiver/clipboard/ClipboardProxyIntf.h"
#include "receiver/clipboard/ClipboardProxySecret.h"
#include "utilities/CMutex/CSignal.h"

#include <IceUtil/RecMutex.h>

#include <memory>
#include <string>
#include <vector>

// The Ice endpoint through which a separate client process on this machine stands in for the
// desktop clipboard of the clipboard hub. It serves ClipboardProxyIceIntf in the adapter it is
// given (the clipboard proxy endpoint's own, on 127.0.0.1 only) and publishes its proxy text.
//
// A client registers with registerClient, offering in the request context (under
// ClipboardProxySecret::kContextKey) the per-run secret this object writes to a file only this
// user can read, named after the object's identity in the folder it is given. A client without
// it is refused and logged; a registered client is reached over its registering connection, and
// only calls over that connection are served. Each registration replaces the client before it.
//
// What the client sends is emitted on the four signals, on the dispatching thread with the
// endpoint's mutex held; what the hub sends goes to the client one-way. Errors are logged and
// swallowed, except in the constructor (Ice errors and Utilities::Exception for the secret file
// propagate). Threads: the adapter's dispatch threads, the hub's endpoint threads.
namespace OrvClipboard {

class ClipboardProxyIce : public ClipboardProxyIntf {
public:
    ClipboardProxyIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                      const std::string& secretFolder = ClipboardProxySecret::defaultFolder());
    ~ClipboardProxyIce() override;
    ClipboardProxyIce(const ClipboardProxyIce&) = delete;
    ClipboardProxyIce& operator=(const ClipboardProxyIce&) = delete;

    void update(const std::vector<std::string>& types) override;
    void setData(const ClipboardData& data) override;
    void render(const std::string& type) override;
    void setFilter(const std::string& filter) override;
    void doUpdate(const std::vector<std::string>& types) override;
    void doSetData(const ClipboardData& data) override;
    void doRender(const std::string& type) override;
    void doSetFilter(const std::string& filter) override;
    void doRegisterClient(const Ice::ObjectPrx& client, const Ice::Context& context) override;
    void doRegisterClient(const Ice::Identity& client, const Ice::ConnectionPtr& caller,
                          const Ice::Context& context) override;
    std::string getProxyString() const override { return m_proxyString; }
    void sendFilterString() override;
    bool isClientCall(const Ice::ConnectionPtr& caller) override;

    // Removes the servant from the adapter (an adapter already gone is no error); the owner calls
    // it before it lets go, as the servant holds this object.
    void removeServant();

    // Where the client finds the secret it must offer.
    std::string secretPath() const { return m_secret->path(); }

    OrvUtils::CSignal<const std::vector<std::string>&> signalUpdate;
    OrvUtils::CSignal<const std::string&> signalRender;
    OrvUtils::CSignal<const ClipboardData&> signalSetData;
    OrvUtils::CSignal<const std::string&> signalSetFilter;

private:
    // The registered client's one-way proxy; throws IceUtil::NullHandleException without one.
    ClipboardProxyIceIntfPrx client() const;
    bool proven(const Ice::Context& context, const char* text);
    void store(const Ice::ObjectPrx& client, const Ice::ConnectionPtr& caller);

    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::RecMutex m_mutex;
    ClipboardProxyIceImplPtr m_servant;
    std::string m_identityName;
    ClipboardProxyIceIntfPrx m_proxy;
    std::string m_proxyString;
    ClipboardProxyIceIntfPrx m_client;
    // The connection the client registered over; null for an in-process client.
    Ice::ConnectionPtr m_clientConnection;
    std::string m_filterString;
    std::unique_ptr<ClipboardProxySecret> m_secret;
};
typedef IceUtil::Handle<ClipboardProxyIce> ClipboardProxyIcePtr;

} // namespace OrvClipboard
