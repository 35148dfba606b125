#pragma once

#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/extensions/testing/FakeSystemInterface.h"
#include "utilities/Statistics/Statistics.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KinetraTesting {

// A mutable setting with its default, as the extension registers its own.
inline PropertyInfo setting(std::string name, std::string value)
{
    PropertyInfo info;
    info.name = std::move(name);
    info.value = std::move(value);
    return info;
}

// One issue a connection was told about.
struct ReportedIssue {
    int recommendation;
    std::string reporter;
    std::string message;
};

// A connection with its own property set (a child of the host's, as the program makes it) that
// keeps every reported issue and refused display. Any thread.
class ReportingConnection : public NullConnection {
public:
    explicit ReportingConnection(std::shared_ptr<Utilities::IProperties> props) : m_properties(std::move(props)) {}

    std::shared_ptr<Utilities::IProperties> properties() override { return m_properties; }
    void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                     const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_issues.push_back({static_cast<int>(recommendation), reporter, message});
    }
    void reportRefusedDisplay(const DisplayRefusal& refusal) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refusals.push_back(refusal);
    }
    std::vector<ReportedIssue> issues() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_issues;
    }
    std::vector<DisplayRefusal> refusals() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refusals;
    }

private:
    std::shared_ptr<Utilities::IProperties> m_properties;
    mutable std::mutex m_mutex;
    std::vector<ReportedIssue> m_issues;
    std::vector<DisplayRefusal> m_refusals;
};

// The sender's side of the capability query: answers with the text the test sets.
class CapabilityRouter : public IStreamControlRouter {
public:
    explicit CapabilityRouter(std::string text) : capabilities(std::move(text)) {}
    std::string createVideoStream(int) override { return std::string(); }
    void destroyVideoStream(const std::string&) override {}
    std::string getCapabilities() override { return capabilities; }
    std::string createCursorStream() override { return std::string(); }
    void destroyCursorStream(const std::string&) override {}
    std::string createNotificationStream() override { return std::string(); }
    void destroyNotificationStream(const std::string&) override {}

    std::string capabilities;
};

// A host as the extension sees it: a property system under "Telvane", the statistics root
// "Telvane", a recording logger, and both protocol halves on loopback (from SenderLoopbackTest),
// whose sender answers the capability query with m_router's text.
class VideoHostTest : public LegacyProtocol::Testing::SenderLoopbackTest {
protected:
    void SetUp() override
    {
        SenderLoopbackTest::SetUp();
        m_loop->senderSystem->streamControl().installRouter(m_router);
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    std::shared_ptr<ExtensionTesting::FakeSystemInterface> m_system = [this] {
        auto system = std::make_shared<ExtensionTesting::FakeSystemInterface>("/nonexistent");
        system->props = m_properties;
        system->statistics = Utilities::Statistics::create("Telvane");
        return system;
    }();
    ReportingConnection m_connection{m_properties->createSubProperties("Connection.1")};
    std::shared_ptr<CapabilityRouter> m_router = std::make_shared<CapabilityRouter>("");
    std::shared_ptr<DecodeTesting::RecordingCompositor> m_compositor =
        std::make_shared<DecodeTesting::RecordingCompositor>();
};

} // namespace KinetraTesting
