// The session's image-request pump against the sender simulator over TLS on 127.0.0.1, which
// answers every request with one image update (a 64 x 64 RERUZ tile) back over the receiver's
// connection: updates per second and the p50 and p99 time from a request reaching the sender to
// its update being decoded and counted down, with 1 and with 4 requests outstanding. The same run
// times bare two-way calls to the sender's display service over the same connection, the least a
// request-and-answer can cost, and prints the ratio of the pump's p50 to the bare call's.
//
// The receiver reports the codec of the first update into the connection's settings, as the
// program does; the benchmark has no connection, so the report goes to a property system of its
// own (settings in a temporary folder). Without one the report fails, the first piece is lost and
// its frame's end waits out the decoder state's limit (20 s) inside the first timed batch.
#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/SenderProxy.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using LegacyProtocol::Testing::TestPki;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 400;
constexpr uint32_t kTile = 64;

double percentileNs(std::vector<std::int64_t>& values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))]);
}

// The settings the update path writes, in a property system whose files lie in a temporary folder.
std::shared_ptr<Utilities::PropertiesSystem> makeProperties(const QTemporaryDir& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    properties->registerProperty(settingInfo("Legacy.Video.DisplayStream.ActiveCodec", ""),
                                 Utilities::IProperty::DEFAULT);
    PropertiesGlobalAccessor::Initialize(properties);
    return properties;
}

struct Environment {
    Environment()
        : properties(makeProperties(settingsFolder)), ca(pki.makeCa("ca", "Bench CA", TestPki::KeyType::EcP256)),
          sender(pki.makeLeaf("sender", ca, "sender.bench", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256)),
          receiver(pki.makeLeaf("receiver", ca, "receiver.bench", {"DNS:receiver.bench"}, TestPki::KeyType::EcP256)),
          simulator(ca, sender),
          tile(LegacyDecoderTesting::encodeUpdate(
              LegacyProtocol::Tavix2, LegacyDecoderTesting::desktopPicture(kTile, kTile), 0, 0, kTile, kTile))
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(ca, &receiver);
        communicator = Ice::initialize(init);
        adapter = communicator->createObjectAdapter("");
        network.net = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, adapter}}, NetworkMode::ssl,
                                                   7000, std::map<std::string, Ice::ObjectPrx>());
        decoder = new Receiver::Testing::DecodingDecoderState(model.get(), kTile, kTile, 2);
        model->add(Receiver::componentId<Receiver::IDecoderState>(), decoder);
        Receiver::SessionCollaborators collaborators;
        collaborators.displayModel = model;
        session = std::make_unique<Receiver::ReceiverSession>(nullptr, "ReceiverSession", collaborators);

        const std::string endpoint = simulator.endpoint("ssl");
        const auto port = static_cast<unsigned>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
        senderProxy = std::make_shared<SenderProxy>(
            Sender::ISenderIntfPrx::uncheckedCast(communicator->stringToProxy(simulator.senderMain().proxy("ssl"))),
            "127.0.0.1", port, 7000);
        receiverSystem = LegacyProtocolFactory::createReceiverSystem(&network);
        receiverSystem->initializeRemoteProxies(senderProxy);
        senderProxy->connection()->setAdapter(adapter);
        session->createProxyContainer(receiverSystem, senderProxy);
        auto& service = receiverSystem->receiver();
        const auto impl = session->receiverImpl();
        service.installRouter(std::weak_ptr<IReceiverControlRouter>(impl));
        service.installRouter(std::weak_ptr<IReceiverVideoRouter>(impl));
        senderProxy->registerReceiver(service.ident());
        back = simulator.senderMain().registrations().back().back->ice_oneway();

        decoder->onEnd = [this] { finished(); };
        simulator.senderMain().onImageRequest([this](bool) { answer(); });
        session->connected({int(kTile), int(kTile)});
    }
    ~Environment()
    {
        simulator.senderMain().onImageRequest(nullptr);
        session->destroyRequestImageUpdateThread();
        session.reset();
        receiverSystem.reset();
        communicator->destroy();
    }

    // The sender's answer to one request: one update of one tile, sent as one piece of frame.
    void answer()
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        {
            std::lock_guard<std::mutex> stamps(stampMutex);
            requested.push_back(Clock::now());
        }
        back->beginImageUpdate();
        LegacyProtocol::WireBytes bytes;
        bytes.assign(tile.begin(), tile.end());
        back->putImageUpdate(OrvCodec::Tavix2, 0, 0, short(kTile), short(kTile), bytes);
        back->endImageUpdate(1);
    }

    void finished()
    {
        session->decrementNumImageRequests();
        std::lock_guard<std::mutex> lock(stampMutex);
        if (!requested.empty()) {
            latencyNs.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - requested.front()).count());
            requested.pop_front();
        }
        ++completed;
        changed.notify_all();
    }

    // Runs the pump until count more updates have completed; the seconds it took.
    double run(int count)
    {
        std::unique_lock<std::mutex> lock(stampMutex);
        const long long target = completed + count;
        const auto start = Clock::now();
        lock.unlock();
        session->requestImageUpdate();
        lock.lock();
        const bool done = changed.wait_for(lock, std::chrono::seconds(60), [&] { return completed >= target; });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return done ? seconds : -1;
    }

    QTemporaryDir settingsFolder;
    std::shared_ptr<Utilities::PropertiesSystem> properties;
    TestPki pki;
    TestPki::Credential ca;
    TestPki::Credential sender;
    TestPki::Credential receiver;
    SenderSimulator::Simulator simulator;
    std::vector<uint8_t> tile;
    Ice::CommunicatorPtr communicator;
    Ice::ObjectAdapterPtr adapter;
    NullConnection network;
    std::shared_ptr<Receiver::Testing::ComponentDisplayModel> model =
        std::make_shared<Receiver::Testing::ComponentDisplayModel>();
    Receiver::Testing::DecodingDecoderState* decoder = nullptr;
    std::unique_ptr<Receiver::ReceiverSession> session;
    std::shared_ptr<SenderProxy> senderProxy;
    std::shared_ptr<IReceiverSystem> receiverSystem;
    Receiver::IReceiverIntfPrx back;

    std::mutex sendMutex;
    std::mutex stampMutex;
    std::condition_variable changed;
    std::deque<Clock::time_point> requested;
    std::vector<std::int64_t> latencyNs;
    long long completed = 0;
};

std::unique_ptr<Environment> g_environment;

void BM_ImagePump(benchmark::State& state)
{
    if (!g_environment) {
        g_environment = std::make_unique<Environment>();
    }
    Environment& env = *g_environment;
    const int outstanding = static_cast<int>(state.range(0));
    env.session->destroyRequestImageUpdateThread();
    env.session->setMaxImageUpdateRequests(outstanding);
    env.session->createRequestImageUpdateThread();
    env.session->startImageUpdates();
    {
        std::lock_guard<std::mutex> lock(env.stampMutex);
        env.latencyNs.clear();
    }
    double seconds = 0;
    long long updates = 0;
    for (auto _ : state) {
        const double elapsed = env.run(kBatch);
        if (elapsed < 0) {
            state.SkipWithError("the pump stalled");
            break;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        updates += kBatch;
    }
    env.session->stopImageUpdates();
    env.session->destroyRequestImageUpdateThread();
    std::vector<std::int64_t> latency;
    {
        std::lock_guard<std::mutex> lock(env.stampMutex);
        latency.swap(env.latencyNs);
    }

    // The bare round trip: a two-way call to the display service, as many as the pump made.
    const auto display = env.session->getProxies()->displayIntf();
    std::vector<std::int64_t> bareNs;
    for (long long i = 0; i < std::max(updates, 1LL); ++i) {
        const auto before = Clock::now();
        display->isImagePrefetchEnabled();
        bareNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count());
    }
    const double p50 = percentileNs(latency, 0.50);
    const double bareP50 = percentileNs(bareNs, 0.50);
    state.counters["updates_per_s"] = seconds > 0 ? double(updates) / seconds : 0;
    state.counters["p50_us"] = p50 / 1000.0;
    state.counters["p99_us"] = percentileNs(latency, 0.99) / 1000.0;
    state.counters["bare_p50_us"] = bareP50 / 1000.0;
    state.counters["p50_over_bare"] = bareP50 > 0 ? p50 / bareP50 : 0;
    state.SetLabel(std::to_string(outstanding) + " outstanding");
}
BENCHMARK(BM_ImagePump)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Our own main: the environment's communicators must be destroyed before static destruction.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_environment.reset();
    benchmark::Shutdown();
    return 0;
}
