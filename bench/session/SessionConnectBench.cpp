// The connect of a real session on its real connect sequence against the sender simulator on
// 127.0.0.1 over TLS: the connection's own "ConnectionTime" trackers give the establish (dial and
// authentication), set-up (the sixteen steps) and first-image times (the simulator answers the
// first image request with one tile, and its decoding marks the tracker, where the renderer marks
// it in the program); the whole connect, and a sender restart followed until the session has
// reconnected, are timed around them. The same connect over the accelerated transport
// ("vessassl") runs against the simulator's process, which serves the transport plug-in. The peer
// is a bare TLS dial of the same sender's security service with one ping on a fresh connection;
// the ratios session / peer are printed after the table. Run with --benchmark_repetitions=5 on a
// shared machine.
#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/Session/testing/SimulatorProcess.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/commands/CommandFactory.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/SessionConnectSequence.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "receiver/session/testing/FixedTrustCheck.h"
#include "utilities/Log/Logger.h"
#include "utilities/Statistics/IDataTracker.h"
#include "vessasocket/src/IceVessaSocket.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <Ice/Ice.h>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using LegacyProtocol::Testing::TestPki;
using Receiver::IReceiverSession;
using Receiver::ReceiverSession;

constexpr uint32_t kTile = 64;

bool pumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The sender simulator with a scripted security service, the receiver's communicator with the
// program's verifier, the settings the connect road reads, the process-wide facade.
class Road {
public:
    Road()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        m_properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
        for (const auto& value :
             std::map<std::string, std::string>{{"Network.Timeout.Dialog", "5000"},
                                                {"Network.TavixSwiftlane.Available", "1"},
                                                {"Network.TavixSwiftlane.Enabled", "0"},
                                                {"Network.Timeout.Error", "30000"},
                                                {"Network.Timeout.Warning", "2000"},
                                                {"Network.CertificateVerification.MaxChainSize", "4"},
                                                {"Network.CertificateVerification.CheckName", "1"},
                                                {"Decoder.ThreadPoolSize", "2"},
                                                {"ImageCodec.IsH264Enabled", "0"},
                                                {"ImageCodec.UseGPU", "0"},
                                                {"ImageCodec.Quality", "65"}}) {
            m_properties->registerProperty(settingInfo(value.first.c_str(), value.second.c_str()),
                                           Utilities::IProperty::DEFAULT);
        }
        PropertiesGlobalAccessor::Initialize(m_properties);
        m_simulator = std::make_unique<SenderSimulator::Simulator>(m_pki.ca, m_pki.sender);
        m_security = new Security::Testing::ScriptedSenderSecurity;
        m_security->setMethods2({static_cast<unsigned char>(SecurityNS::AuthMethodUserDomainPassword)});
        m_simulator->serveSecurity(m_security);
        m_security->setSenderObject(m_simulator->communicator()->stringToProxy(m_simulator->senderMain().proxy("ssl")));
        m_simulator->senderMain().setTexts("getCapabilities", {"enctype:NC2;"});
        m_decoder = new Receiver::Testing::DecodingDecoderState(m_model.get(), kTile, kTile, 2);
        m_model->add(Receiver::componentId<Receiver::IDecoderState>(), m_decoder);
        // The connect hands the display's compositor to the extensions.
        m_model->add(Receiver::componentId<Receiver::IRenderState>(),
                     new Receiver::Testing::FakeRenderState(m_model.get(), nullptr, "render"));
        m_decoder->onEnd = [this] { firstImageDecoded(); };
        m_simulator->senderMain().onImageRequest([this](bool) { answerFirstRequest(); });
        m_store = std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>());
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(m_pki.ca, &m_pki.receiver);
        init.properties->setProperty("Ice.RetryIntervals", "-1");
        // The transport plug-in, for the accelerated connect.
        Ice::registerIceVessaSocket(false);
        init.properties->setProperty("Ice.Plugin.IceVessaSocket", "1");
        init.properties->setProperty("Ice.Warn.Connections", "0");
        m_communicator = Ice::initialize(init);
        Security::CertificateVerifier::install(m_communicator, m_store);
        Receiver::IceFacade::destroy();
        Receiver::IceFacade::Instance()->init(m_communicator);
    }
    ~Road()
    {
        m_simulator->senderMain().onImageRequest(nullptr);
        m_process.kill();
        Receiver::IceFacade::destroy();
        m_communicator->destroy();
        m_simulator.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    unsigned int port() const
    {
        const std::string endpoint = m_simulator->endpoint("ssl");
        return static_cast<unsigned int>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
    }

    std::unique_ptr<ReceiverSession> makeSession(unsigned int senderPort = 0)
    {
        Receiver::SessionCollaborators collaborators;
        collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>();
        collaborators.displayModel = m_model;
        // The restarted sender's certificate is the suite's: trusted again.
        collaborators.trust = std::make_shared<Receiver::Testing::FixedTrustCheck>(true);
        auto session = std::make_unique<ReceiverSession>(nullptr, "ReceiverSession", collaborators);
        session->setSocketAddress(
            std::make_shared<Utilities::SocketAddress>("127.0.0.1", senderPort != 0 ? senderPort : port(), true));
        m_firstImage.store(false);
        m_answered.store(false);
        m_current.store(session.get());
        session->setNewSenderPause(10ms);
        QObject::connect(session.get(),
                         qOverload<IReceiverSession&, bool&, std::string&, std::string&>(
                             &IReceiverSession::signalGetUsernamePassword),
                         [](IReceiverSession&, bool& result, std::string& user, std::string& password) {
                             result = true;
                             user = "user";
                             password = "bench-password";
                         });
        return session;
    }

    bool connect(ReceiverSession& session)
    {
        session.connectAsync();
        auto authenticated = std::async(std::launch::async, [&] { return session.connectToSender(); });
        if (!pumpUntil([&] { return authenticated.wait_for(0s) == std::future_status::ready; }) ||
            !authenticated.get()) {
            return false;
        }
        session.finishConnection();
        return pumpUntil([&] {
            const auto connection = session.connection();
            return connection && connection->networkStatus() == NetworkStatus::Connected && !session.isConnecting();
        });
    }

    // The sender's answer to the first image request of a connection: one tile, over the
    // receiver's registered callback.
    void answerFirstRequest()
    {
        if (m_answered.exchange(true)) {
            return;
        }
        const auto registrations = m_simulator->senderMain().registrations();
        if (registrations.empty()) {
            return;
        }
        const auto back = registrations.back().back->ice_oneway();
        back->beginImageUpdate();
        back->putImageUpdate(OrvCodec::Tavix2, 0, 0, short(kTile), short(kTile),
                             LegacyProtocol::WireBytes(m_tile.begin(), m_tile.end()));
        back->endImageUpdate(1);
    }

    void firstImageDecoded()
    {
        ReceiverSession* session = m_current.load();
        if (session == nullptr || m_firstImage.exchange(true)) {
            return;
        }
        session->decrementNumImageRequests();
        const auto connection = session->connection();
        auto* sequence =
            connection ? dynamic_cast<Receiver::SessionConnectSequence*>(connection->connectSequence()) : nullptr;
        if (sequence != nullptr) {
            sequence->sequence().connectionTime().getDataTracker(2)->markTime();
        }
        m_firstImageSeen.store(true);
    }

    // The simulator's process with the accelerated transport, started on first use; its ssl
    // port, 0 when it cannot run here.
    unsigned int acceleratedPort()
    {
#ifdef SENDER_SIMULATOR_PROCESS
        if (!m_process.running()) {
            try {
                m_process.start({"--ca", m_pki.ca.certFile, "--cert", m_pki.sender.certFile, "--key",
                                 m_pki.sender.keyFile, "--sender-id", "accelerated-sender", "--accelerated"});
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the simulator's process did not start: %s\n", e.what());
                return 0;
            }
        }
        return static_cast<unsigned int>(SenderSimulator::SimulatorProcess::port(m_process.value("ssl")));
#else
        return 0;
#endif
    }

    SenderSimulator::SimulatorPki m_pki;
    QTemporaryDir m_settingsDir;
    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    IceUtil::Handle<Security::Testing::ScriptedSenderSecurity> m_security;
    std::shared_ptr<Security::CertificateStore> m_store;
    Ice::CommunicatorPtr m_communicator;
    std::shared_ptr<Receiver::Testing::ComponentDisplayModel> m_model =
        std::make_shared<Receiver::Testing::ComponentDisplayModel>();
    Receiver::Testing::DecodingDecoderState* m_decoder = nullptr;
    const std::vector<uint8_t> m_tile = LegacyDecoderTesting::encodeUpdate(
        LegacyProtocol::Tavix2, LegacyDecoderTesting::desktopPicture(kTile, kTile), 0, 0, kTile, kTile);
    std::atomic<ReceiverSession*> m_current{nullptr};
    std::atomic<bool> m_answered{false};
    std::atomic<bool> m_firstImage{false};
    std::atomic<bool> m_firstImageSeen{false};
#ifdef SENDER_SIMULATOR_PROCESS
    SenderSimulator::SimulatorProcess m_process{SENDER_SIMULATOR_PROCESS};
#else
    struct {
        void kill() {}
    } m_process;
#endif
};

Road* g_road = nullptr;

double trackerMs(ReceiverSession& session, unsigned long index)
{
    auto* sequence = dynamic_cast<Receiver::SessionConnectSequence*>(session.connection()->connectSequence());
    return sequence != nullptr ? sequence->sequence().connectionTime().getDataTracker(index)->getAverage() : 0.0;
}

void bareTlsDialAndPing(benchmark::State& state)
{
    const std::string proxy = g_road->m_simulator->securityProxy("ssl");
    for (auto _ : state) {
        const Ice::ObjectPrx object =
            g_road->m_communicator->stringToProxy(proxy)->ice_connectionId(std::to_string(state.iterations()));
        object->ice_ping();
        object->ice_getConnection()->close(Ice::ConnectionCloseGracefullyWithWait);
    }
}
BENCHMARK(bareTlsDialAndPing)->Unit(benchmark::kMillisecond)->UseRealTime();

void sessionConnectTls(benchmark::State& state)
{
    double establish = 0;
    double setUp = 0;
    double firstImage = 0;
    for (auto _ : state) {
        g_road->m_firstImageSeen.store(false);
        const auto session = g_road->makeSession();
        if (!g_road->connect(*session) || !pumpUntil([] { return g_road->m_firstImageSeen.load(); })) {
            state.SkipWithError("the session did not connect and show its first image");
            break;
        }
        state.PauseTiming();
        establish += trackerMs(*session, 0);
        setUp += trackerMs(*session, 1);
        firstImage += trackerMs(*session, 2);
        session->disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
        g_road->m_current.store(nullptr);
        state.ResumeTiming();
    }
    state.counters["establish_ms"] = establish / static_cast<double>(state.iterations());
    state.counters["setup_ms"] = setUp / static_cast<double>(state.iterations());
    state.counters["first_image_ms"] = firstImage / static_cast<double>(state.iterations());
}
BENCHMARK(sessionConnectTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// From the restarted sender's first moment to the session reconnected over TLS, through the
// monitor's restart check, its reconnect signal and the reconnect command.
void senderRestartToReconnected(benchmark::State& state)
{
    const auto session = g_road->makeSession();
    if (!g_road->connect(*session)) {
        state.SkipWithError("the session did not connect");
        return;
    }
    session->setConnectionStatusPeriod(20ms);
    session->setWarnTimeout(50);
    std::atomic<int> reconnectedCount{0};
    QObject::connect(session.get(), &IReceiverSession::signalReconnected,
                     [&](IReceiverSession&) { ++reconnectedCount; });
    QObject::connect(
        session.get(), &IReceiverSession::signalReconnect, [&](IReceiverSession& s, const std::string& cookie) {
            // The UI director's answer, handed to the UI thread.
            QMetaObject::invokeMethod(
                qApp, [&s, cookie] { Receiver::CommandFactory(s).createReconnectCommand(cookie)->dispatch(); },
                Qt::QueuedConnection);
        });
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session->setReconnectCookie("bench-cookie");
        session->sync();
        const int before = reconnectedCount.load();
        g_road->m_simulator->stop();
        g_road->m_security->setId("sender-" + std::to_string(++generation));
        state.ResumeTiming();
        g_road->m_simulator->start();
        if (!pumpUntil([&] { return reconnectedCount.load() > before && !session->isConnecting(); })) {
            state.SkipWithError("the session did not reconnect");
            break;
        }
    }
    session->disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    g_road->m_current.store(nullptr);
}
BENCHMARK(senderRestartToReconnected)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same connect, moved to the accelerated transport by its set-up, against the simulator's
// process (the transport runs once a process, so not beside the in-process simulator). Last: the
// in-process simulator's restart needs its ports, which the many connections of this one might
// otherwise be given as local ports in the meantime.
void sessionConnectAccelerated(benchmark::State& state)
{
    const unsigned int port = g_road->acceleratedPort();
    if (port == 0) {
        state.SkipWithError("no simulator process with the accelerated transport");
        return;
    }
    g_road->m_properties->setPropertyValue("Network.TavixSwiftlane.Enabled", "1", Utilities::IProperty::CODE);
    double establish = 0;
    double setUp = 0;
    for (auto _ : state) {
        const auto session = g_road->makeSession(port);
        if (!g_road->connect(*session) || !session->isVessaUdpActive()) {
            state.SkipWithError("the session did not connect over the accelerated transport");
            break;
        }
        state.PauseTiming();
        establish += trackerMs(*session, 0);
        setUp += trackerMs(*session, 1);
        session->disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
        g_road->m_current.store(nullptr);
        state.ResumeTiming();
    }
    g_road->m_properties->setPropertyValue("Network.TavixSwiftlane.Enabled", "0", Utilities::IProperty::CODE);
    state.counters["establish_ms"] = establish / static_cast<double>(state.iterations());
    state.counters["setup_ms"] = setUp / static_cast<double>(state.iterations());
}
BENCHMARK(sessionConnectAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void printRatios() const
    {
        auto find = [this](const std::string& prefix) {
            for (const auto& entry : m_seconds) {
                if (entry.first.rfind(prefix, 0) == 0) {
                    return entry.second;
                }
            }
            return 0.0;
        };
        const double bare = find("bareTlsDialAndPing");
        if (bare <= 0) {
            return;
        }
        for (const char* name : {"sessionConnectTls", "sessionConnectAccelerated", "senderRestartToReconnected"}) {
            const double value = find(name);
            if (value > 0) {
                std::printf("%s / bareTlsDialAndPing: %.1f\n", name, value / bare);
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_logger.setLevel(Utilities::Log::WARN);
    benchmark::Initialize(&argc, argv);
    Road road;
    g_road = &road;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    g_road = nullptr;
    benchmark::Shutdown();
    return 0;
}
