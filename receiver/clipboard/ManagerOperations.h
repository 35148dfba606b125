#pragma once

#include "receiver/clipboard/IAsyncOperation.h"
#include "receiver/clipboard/IClipboard.h"

#include <memory>
#include <string>
#include <vector>

// The operations by which an endpoint speaks to the hub: run on the endpoint's own operation
// thread, each emits one of the endpoint's signals, whose slot (the hub's) does the routing.
// Each holds the endpoint, so it outlives the operation.
namespace OrvClipboard {

class ManagerOperation : public IAsyncOperation {
public:
    explicit ManagerOperation(std::shared_ptr<IClipboard> endpoint) : m_endpoint(std::move(endpoint)) {}

protected:
    std::shared_ptr<IClipboard> m_endpoint;
};

class MgrUpdate : public ManagerOperation {
public:
    using ManagerOperation::ManagerOperation;
    void setTypes(const std::vector<std::string>& types) { m_types = types; }
    void execute() override { m_endpoint->signalUpdate(m_types, m_endpoint); }

private:
    std::vector<std::string> m_types;
};

class MgrRender : public ManagerOperation {
public:
    using ManagerOperation::ManagerOperation;
    void setType(const std::string& type) { m_type = type; }
    void execute() override { m_endpoint->signalRender(m_type, m_endpoint); }

private:
    std::string m_type;
};

class MgrSetData : public ManagerOperation {
public:
    using ManagerOperation::ManagerOperation;
    void setBuffer(const ClipboardData& data) { m_data = data; }
    // Takes the chunk over without a copy.
    void setBuffer(ClipboardData&& data) { m_data = std::move(data); }
    void execute() override { m_endpoint->signalSetData(m_data, m_endpoint); }

private:
    ClipboardData m_data;
};

class MgrSetFilter : public ManagerOperation {
public:
    using ManagerOperation::ManagerOperation;
    void setFilterString(const std::string& filter) { m_filter = filter; }
    void execute() override { m_endpoint->signalSetFilter(m_filter, m_endpoint->getId()); }

private:
    std::string m_filter;
};

} // namespace OrvClipboard
