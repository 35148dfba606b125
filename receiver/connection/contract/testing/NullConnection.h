#pragma once

#include "receiver/connection/contract/IConnection.h"

#include <atomic>

// A connection that holds nothing: tests derive from it and override what their subject asks.
// Network and status are plain fields the test sets; the connect's stop may be set from any thread.
class NullConnection : public IConnection {
public:
    std::string getId() override { return "0"; }
    Version getRemoteVersion() override { return Version(); }
    std::string host() override { return std::string(); }
    unsigned int port() override { return 0; }
    std::shared_ptr<INetwork> network() override { return net; }
    NetworkStatus networkStatus() override { return status; }
    ConnectionSecurityStatus securityStatus() override { return ConnectionSecurityStatus(); }
    std::int32_t role() override { return 0; }
    void reportIssue(IssuerRecommendation, const std::string&, const std::string&) override {}
    void setUserData(std::shared_ptr<UserData>) override {}
    std::shared_ptr<UserData> getUserData() override { return nullptr; }
    void updateNetworkStatus(NetworkStatus value) override { status = value; }
    void updateSecurityStatus(ConnectionSecurityStatus) override {}
    std::shared_ptr<Utilities::IProperties> properties() override { return nullptr; }
    std::shared_ptr<Utilities::Statistics> stats() override { return nullptr; }
    std::shared_ptr<IConnectionUserInterface> userInterface() override { return nullptr; }
    IConnectSequence* connectSequence() override { return nullptr; }
    bool isConnectionLossless() const override { return false; }
    void createConnectionProperties() override {}
    bool isConnectStopped() override { return connectStopped.load(); }

    std::shared_ptr<INetwork> net;
    NetworkStatus status = NetworkStatus::Connected;
    std::atomic<bool> connectStopped{false};
};
