#pragma once

#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/SenderProxy.h"
#include "utilities/UiThreadCallObserver.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

namespace ConnectionTesting {

using LegacyProtocol::Testing::TestPki;

// Why a connection closed, as its close callback finds out: the exception's type id.
class CloseReason : public Ice::CloseCallback {
public:
    void closed(const Ice::ConnectionPtr& connection) override
    {
        try {
            connection->throwException();
        } catch (const Ice::Exception& e) {
            m_reason.set_value(e.ice_id());
            return;
        }
        m_reason.set_value("none");
    }
    std::string wait()
    {
        auto future = m_reason.get_future();
        return future.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? future.get() : "timed out";
    }

private:
    std::promise<std::string> m_reason;
};

// A TLS receiver communicator and a sender simulator on 127.0.0.1 with certificates of one test
// CA, and the sender's main proxy as authentication would hand it over.
class SenderFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t kTimeout = 7000;

    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_pki->ca, s_pki->sender);
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        if (m_watchUiThreadCalls) {
            Utilities::UiThreadCallObserver::install(init);
            Utilities::UiThreadCallObserver::takeFindings();
        }
        m_communicator = Ice::initialize(init);
    }

    void TearDown() override
    {
        m_communicator->destroy();
        m_simulator.reset();
        if (m_watchUiThreadCalls) {
            const auto findings = Utilities::UiThreadCallObserver::takeFindings();
            EXPECT_TRUE(findings.empty()) << Utilities::UiThreadCallObserver::describe(findings);
        }
    }

    // Set by a fixture whose cases drive the program's UI-thread roads: a two-way call to the
    // sender that the UI thread waits for fails the case (utilities/UiThreadCallObserver.h). What
    // the case itself calls to set its scene is forgotten with forgetUiThreadCalls.
    bool m_watchUiThreadCalls = false;
    void forgetUiThreadCalls() { Utilities::UiThreadCallObserver::takeFindings(); }

    SenderSimulator::SenderMain& sender() { return m_simulator->senderMain(); }

    unsigned int sslPort() const
    {
        const std::string endpoint = m_simulator->endpoint("ssl");
        return static_cast<unsigned int>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
    }

    Sender::ISenderIntfPrx mainProxy(const std::string& text) const
    {
        return Sender::ISenderIntfPrx::uncheckedCast(m_communicator->stringToProxy(text));
    }

    std::shared_ptr<SenderProxy> dial()
    {
        return std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), kTimeout);
    }

    static SenderSimulator::SimulatorPki* s_pki;

    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
};

inline SenderSimulator::SimulatorPki* SenderFixture::s_pki = nullptr;

} // namespace ConnectionTesting
