#pragma once

#include "receiver/connection/IceFacade.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ConnectTesting {

using LegacyProtocol::Testing::TestPki;

// An override value of ConnectFixture::installSettings that leaves the setting out.
constexpr const char* kAbsent = "<absent>";

// Answers every certificate question the same way and counts them.
class CountingPrompt : public Security::IUIPrompt {
public:
    explicit CountingPrompt(bool accept) : m_accept(accept) {}
    std::pair<bool, bool> promptForResponse(const Security::CertificateChain&) override
    {
        ++asked;
        return {m_accept, false};
    }
    std::atomic<int> asked{0};

private:
    bool m_accept;
};

// The receiver as the program sets it up for a connect, against a sender simulator on 127.0.0.1
// that serves a scripted security service: the global settings the connect road reads, a TLS
// communicator whose peers are judged only by the program's certificate verifier and store (the
// TLS layer trusts the suite's CA), and a known-senders store in a folder of its own.
class ConnectFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        installSettings({});
        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_pki->ca, s_pki->sender);
        m_security = new Security::Testing::ScriptedSenderSecurity;
        m_security->setMethods2({static_cast<unsigned char>(SecurityNS::AuthMethodUserDomainPassword)});
        m_simulator->serveSecurity(m_security);
        m_security->setSenderObject(m_simulator->communicator()->stringToProxy(m_simulator->senderMain().proxy("ssl")));
        m_store = std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>());
        m_communicator = receiverCommunicator();
    }

    void TearDown() override
    {
        if (m_communicator) {
            m_communicator->destroy();
        }
        m_simulator.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // The global settings, with the defaults the connect road reads replaced by overrides.
    void installSettings(std::vector<std::pair<std::string, std::string>> overrides)
    {
        std::vector<std::pair<std::string, std::string>> values = {
            {"Network.Timeout.Dialog", "5000"},
            {"Network.TavixSwiftlane.Available", "1"},
            {"Network.Timeout.Error", "30000"},
            {"Network.CertificateVerification.MaxChainSize", "4"},
            {"Network.CertificateVerification.CheckName", "1"},
        };
        for (const auto& change : overrides) {
            bool found = false;
            for (auto& value : values) {
                if (value.first == change.first) {
                    value.second = change.second;
                    found = true;
                }
            }
            if (!found) {
                values.push_back(change);
            }
        }
        m_properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
        for (const auto& value : values) {
            if (value.second != kAbsent) {
                m_properties->registerProperty(settingInfo(value.first.c_str(), value.second.c_str()),
                                               Utilities::IProperty::DEFAULT);
            }
        }
        PropertiesGlobalAccessor::Initialize(m_properties);
    }

    // A receiver communicator on the program's TLS defaults with the program's verifier over the
    // fixture's store; Ice's own retries are off, the facade does its own.
    Ice::CommunicatorPtr receiverCommunicator(const Ice::PropertiesPtr& extra = nullptr)
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        init.properties->setProperty("Ice.RetryIntervals", "-1");
        if (extra) {
            for (const auto& entry : extra->getPropertiesForPrefix("")) {
                init.properties->setProperty(entry.first, entry.second);
            }
        }
        Ice::CommunicatorPtr communicator = Ice::initialize(init);
        Security::CertificateVerifier::install(communicator, m_store);
        return communicator;
    }

    unsigned int sslPort() const
    {
        const std::string endpoint = m_simulator->endpoint("ssl");
        return static_cast<unsigned int>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
    }

    static SenderSimulator::SimulatorPki* s_pki;

    QTemporaryDir m_settingsDir;
    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    IceUtil::Handle<Security::Testing::ScriptedSenderSecurity> m_security;
    std::shared_ptr<Security::CertificateStore> m_store;
    Ice::CommunicatorPtr m_communicator;
};

inline SenderSimulator::SimulatorPki* ConnectFixture::s_pki = nullptr;

} // namespace ConnectTesting
