#pragma once

#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamService.h"

#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/SenderConnection.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>

#include <memory>
#include <string>
#include <vector>

namespace Utilities {
class PropertiesSystem;
class Statistics;
} // namespace Utilities

namespace SenderTesting {

// The sending side on 127.0.0.1 over TLS with certificates made for the run: the synthetic
// capturer's desktop (one display of 128 x 96), a video source manager over it and an object
// adapter on an "ssl" endpoint, or a "vessassl" one (TLS on the accelerated transport, whose
// plug-in lives once per process: one such loopback per test program run). Each attached
// connection gets its own network and VideoStream service; receivers reach the service with
// receiverNetwork. socketBufferBytes, when not 0, is every socket's send and receive buffer, so
// that a receiver that stops reading backs its connection up after little data.
class SenderLoopback {
public:
    explicit SenderLoopback(NetworkMode transport = NetworkMode::ssl, int socketBufferBytes = 0);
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
    int m_socketBufferBytes;
    LegacyProtocol::Testing::TestPki m_pki;
    LegacyProtocol::Testing::TestPki::Credential m_ca;
    Ice::CommunicatorPtr m_sender;
    Ice::ObjectAdapterPtr m_adapter;
    std::vector<Ice::CommunicatorPtr> m_receivers;
};

} // namespace SenderTesting
