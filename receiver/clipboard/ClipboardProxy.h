#pragma once

#include "receiver/clipboard/AsyncOperationThread.h"
#include "receiver/clipboard/ClipboardProxyIce.h"
#include "receiver/clipboard/IClipboard.h"

#include <Ice/Ice.h>

#include <atomic>
#include <memory>
#include <string>

// A local clipboard endpoint for a desktop clipboard that lives in another process of this user:
// the endpoint runs a private Ice communicator listening on 127.0.0.1 only (a port the system
// chooses) that hosts a ClipboardProxyIce, with which that process registers (proving it runs as
// this user, see ClipboardProxyIce) and then exchanges the four clipboard calls. The hub builds
// it for the proxy kind only; the receiver's own clipboard sessions never choose that kind.
//
// The private communicator has one serialised dispatch thread each way and no idle time-outs,
// which keeps the client's calls in order; Ice's messages go to the program log. The client's
// calls become hub operations queued on this endpoint's operation thread; the hub's calls go to
// the client one-way. A failed set-up is logged and leaves the endpoint without a proxy servant.
//
// Threads: the hub's endpoint threads (IClipboard), the private communicator's dispatch thread
// (the client's calls), this endpoint's operation thread (the hub's routing). Owned by
// std::shared_ptr (create).
namespace OrvClipboard {

class ClipboardProxy : public IClipboard, public std::enable_shared_from_this<ClipboardProxy> {
public:
    static constexpr std::size_t kChunkBytes = 0x40000;

    static std::shared_ptr<ClipboardProxy>
    create(const std::string& secretFolder = ClipboardProxySecret::defaultFolder());
    ~ClipboardProxy() override;
    ClipboardProxy(const ClipboardProxy&) = delete;
    ClipboardProxy& operator=(const ClipboardProxy&) = delete;

    void update(const std::vector<std::string>& types) override;
    void setData(const ClipboardData& data) override;
    void render(const std::string& type) override;
    void setFilter(const std::string& filter) override;
    const std::string& getId() override { return m_id; }
    void stop() override;
    void lock() override {}
    void unlock() override {}
    bool isClipboardEnabled() const override { return m_enabled; }
    void setClipboardEnabled(bool enabled) override { m_enabled = enabled; }
    // The proxy text the client process reaches the servant by; IceUtil::NullHandleException
    // without a proxy servant.
    std::string getProxyString() const override;
    void setProxyString(const std::string&) override {}

    // The proxy servant, null after a failed set-up.
    ClipboardProxyIcePtr proxyServant() const { return m_proxy; }

    OrvUtils::CSlot<ClipboardProxy, const std::vector<std::string>&> slotUpdate;
    OrvUtils::CSlot<ClipboardProxy, const ClipboardData&> slotSetData;
    OrvUtils::CSlot<ClipboardProxy, const std::string&> slotRender;
    OrvUtils::CSlot<ClipboardProxy, const std::string&> slotSetFilter;

private:
    explicit ClipboardProxy(const std::string& secretFolder);
    void initIce(const std::string& secretFolder);

    // The client's calls, as hub operations on this endpoint's thread.
    void forwardUpdate(const std::vector<std::string>& types);
    void forwardSetData(const ClipboardData& data);
    void forwardRender(const std::string& type);
    void forwardSetFilter(const std::string& filter);
    template <typename Operation, typename Fill> void forward(Fill fill);

    const std::string m_id = "Clipboard Proxy";
    std::atomic<bool> m_enabled{true};
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    ClipboardProxyIcePtr m_proxy;
    std::shared_ptr<AsyncOperationThread> m_thread;
};

} // namespace OrvClipboard
