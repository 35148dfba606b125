#pragma once

#include "receiver/clipboard/IAsyncOperation.h"
#include "receiver/clipboard/RemoteCpb.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The calls of a remote endpoint towards its sender (and its answers to the sender's fetches),
// each run once on the endpoint's operation thread. Each holds the endpoint, and through it the
// device session, so neither goes before the operation; an Ice error is logged and ends it.
namespace OrvClipboard {

class RemoteOperation : public IAsyncOperation {
public:
    explicit RemoteOperation(std::shared_ptr<RemoteCpb> endpoint) : m_endpoint(std::move(endpoint)) {}
    void execute() final;

protected:
    virtual void run() = 0;
    virtual const char* name() const = 0;

    std::shared_ptr<RemoteCpb> m_endpoint;
};

// An announcement of another endpoint's formats. Until it runs, a newer announcement takes its
// place (replaceTypes): one announcement would only follow the other, and a sender whose thread is
// held so keeps one copy waiting, not one per announcement. Any thread.
class RemoteUpdate : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setTypes(const std::vector<std::string>& types);
    // False when it has begun to run (the newer announcement then needs an operation of its own).
    bool replaceTypes(const std::vector<std::string>& types);

private:
    void run() override;
    const char* name() const override { return "RemoteUpdate"; }
    std::mutex m_mutex;
    bool m_started = false;
    std::vector<std::string> m_types;
};

class RemoteRender : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setType(const std::string& type) { m_type = type; }
    void setRequest(unsigned request) { m_request = request; }

private:
    void run() override { m_endpoint->selectFormat(m_type, m_request); }
    const char* name() const override { return "RemoteRender"; }
    std::string m_type;
    unsigned m_request = 0;
};

class RemoteSetData : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setBuffer(const ClipboardData& data) { m_data = data; }
    void setBuffer(ClipboardData&& data) { m_data = std::move(data); }

private:
    void run() override { m_endpoint->pushData(m_data); }
    const char* name() const override { return "RemoteSetData"; }
    ClipboardData m_data;
};

class RemoteSetFilter : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setFilterString(const std::string& filter) { m_filter = filter; }

private:
    void run() override { m_endpoint->session()->setClipboardFormatFilterString(m_filter); }
    const char* name() const override { return "RemoteSetFilter"; }
    std::string m_filter;
};

class RemoteGetInterface : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;

private:
    void run() override { m_endpoint->queryInterfaceVersion(); }
    const char* name() const override { return "RemoteGetInterface"; }
};

class RemoteGetDataRequest : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setRequest(unsigned request) { m_request = request; }

private:
    void run() override { m_endpoint->fetchData(m_request); }
    const char* name() const override { return "RemoteGetDataRequest"; }
    unsigned m_request = 0;
};

// A chunk the sender pushed, on its way to the hub.
class RemoteReceivedData : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setBuffer(ClipboardData&& data) { m_data = std::move(data); }

private:
    void run() override { m_endpoint->handOn(m_data); }
    const char* name() const override { return "RemoteReceivedData"; }
    ClipboardData m_data;
};

// Where a pushed chunk was dropped past the queue budget: the transfer it belonged to ends here.
class RemoteEndTransfer : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;

private:
    void run() override { m_endpoint->endDroppedTransfer(); }
    const char* name() const override { return "RemoteEndTransfer"; }
};

class RemoteGetDataResponse : public RemoteOperation {
public:
    using RemoteOperation::RemoteOperation;
    void setCallback(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback) { m_callback = callback; }

private:
    void run() override { m_endpoint->answerFetch(m_callback); }
    const char* name() const override { return "RemoteGetDataResponse"; }
    AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr m_callback;
};

} // namespace OrvClipboard
