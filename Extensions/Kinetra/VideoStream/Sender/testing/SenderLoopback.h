#pragma once

#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamService.h"

#include "Extensions/Kinetra/Pipeline/ILayoutMonitor.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/testing/NullConnection.h"

#include <Ice/Ice.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Utilities {
class PropertiesSystem;
class Statistics;
} // namespace Utilities

namespace SenderTesting {

// A layout monitor that never reports a change.
class QuietLayoutMonitor : public ILayoutMonitor {
public:
    void notifyEvent() override {}
    void addLayoutCallback(std::weak_ptr<std::function<void()>>) override {}
};

struct SenderIssue {
    int recommendation;
    std::string reporter;
    std::string message;
};

// One sending connection: its network on the sender's adapter, its role (1 primary), a property
// subtree of the sender's settings and its issues. Any thread.
class SenderConnection : public NullConnection {
public:
    SenderConnection(std::shared_ptr<IceNetwork> network, int role, std::shared_ptr<Utilities::IProperties> props,
                     std::shared_ptr<Utilities::Statistics> statistics)
        : m_role(role), m_properties(std::move(props)), m_statistics(std::move(statistics))
    {
        net = std::move(network);
    }
    std::int32_t role() override { return m_role; }
    std::shared_ptr<Utilities::IProperties> properties() override { return m_properties; }
    std::shared_ptr<Utilities::Statistics> stats() override { return m_statistics; }
    void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                     const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_issues.push_back({static_cast<int>(recommendation), reporter, message});
    }
    std::vector<SenderIssue> issues() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_issues;
    }

private:
    int m_role;
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::shared_ptr<Utilities::Statistics> m_statistics;
    mutable std::mutex m_mutex;
    std::vector<SenderIssue> m_issues;
};

// The sending side on 127.0.0.1 over TLS with certificates made for the run: the synthetic
// capturer's desktop (one display of 128 x 96), a video source manager over it and an object
// adapter on an "ssl" endpoint, or a "vessassl" one (TLS on the accelerated transport, whose
// plug-in lives once per process: one such loopback per test program run). Each attached
// connection gets its own network and VideoStream service; receivers reach the service with
// receiverNetwork.
class SenderLoopback {
public:
    explicit SenderLoopback(NetworkMode transport = NetworkMode::ssl);
    ~SenderLoopback();
    SenderLoopback(const SenderLoopback&) = delete;
    SenderLoopback& operator=(const SenderLoopback&) = delete;

    struct Attached {
        std::unique_ptr<SenderConnection> connection;
        std::shared_ptr<VideoStreamService> service;
    };
    // A started service for a new connection of that role.
    Attached attach(int role);
    // A receiver communicator's network whose remote "VideoStreamService" is the service's
    // controller, reached over TLS.
    std::shared_ptr<IceNetwork> receiverNetwork(const Attached& attached);

    KinetraCaptureTesting::CapturerPlugins plugins;
    std::shared_ptr<Utilities::Statistics> statistics;
    std::shared_ptr<Pipeline::VideoSourceManager> manager;

private:
    NetworkMode m_transport;
    LegacyProtocol::Testing::TestPki m_pki;
    LegacyProtocol::Testing::TestPki::Credential m_ca;
    Ice::CommunicatorPtr m_sender;
    Ice::ObjectAdapterPtr m_adapter;
    std::vector<Ice::CommunicatorPtr> m_receivers;
};

} // namespace SenderTesting
