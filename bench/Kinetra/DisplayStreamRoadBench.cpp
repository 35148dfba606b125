// One sender's legacy image updates against the sender simulator over TLS on 127.0.0.1, each one
// piece (a RAW rectangle of 16 KB or 262 KB) and its end, down two roads of the same process:
// the receiver session's direct legacy road (receiver service, the session's legacy router, the
// display's decoder state with its legacy decoder pool and batch waiter, the primary surface and
// its hand-over to the renderer at the batch end) and the DisplayStream road (receiver service,
// DisplayStream's router, libKinetra's decode sink and built-in decoder, the real compositor and
// its hand-over to the renderer). Both roads end at the same renderer without a screen, the legacy
// one where the program's legacy road ends: it draws into the primary surface, not through the
// compositor. Pieces per second with four updates in flight, and the p50 and p99 microseconds
// from the sender's call (its Ice dispatch at the receiver included) to the update's hand-over,
// one update at a time. The DisplayStream rows print their ratio to the legacy row of the same
// piece size.
#include "Extensions/Kinetra/DisplayStream/DisplayStreamClientProtocol.h"
#include "Extensions/Kinetra/DisplayStream/testing/FakeLegacyReceiver.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/testing/SettingInfo.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/SenderProxy.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/session/DisplaySessionLink.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/ReceiverSession.h"
#include "utilities/Rendering/SingleOutputCompositor.h"
#include "utilities/Rendering/testing/RecordingRenderer.h"

#include <IReceiverIntf.h>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using LegacyProtocol::Testing::TestPki;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 200;
constexpr int kInFlight = 4;

double percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

struct Credentials {
    TestPki pki;
    TestPki::Credential ca = pki.makeCa("ca", "Bench CA", TestPki::KeyType::EcP256);
    TestPki::Credential sender = pki.makeLeaf("sender", ca, "sender.bench", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256);
    TestPki::Credential receiver =
        pki.makeLeaf("receiver", ca, "receiver.bench", {"DNS:receiver.bench"}, TestPki::KeyType::EcP256);
};

// What both roads share: the simulator, the receiver's communicator and receiver system, the
// sender's proxy back to the receiver, and the count of finished updates.
class Road {
public:
    Road(const Credentials& credentials, int side) : m_side(side), m_simulator(credentials.ca, credentials.sender)
    {
        // As the host has it: the session reports each update's codec into the connection's
        // "ActiveCodec", found through the global accessor while no connection object is made.
        m_properties->registerProperty(settingInfo("Legacy.Video.DisplayStream.ActiveCodec", ""),
                                       Utilities::IProperty::CODE);
        PropertiesGlobalAccessor::Initialize(m_properties);
        m_simulator.senderMain().setDisplaySize(side, side);
        m_simulator.senderMain().setSupportedCodecs({int(LegacyProtocol::RAW)});
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(credentials.ca, &credentials.receiver);
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_connection.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_adapter}}, NetworkMode::ssl, 7000,
                                         std::map<std::string, Ice::ObjectPrx>());
        const std::string endpoint = m_simulator.endpoint("ssl");
        const auto port = static_cast<unsigned>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
        m_senderProxy = std::make_shared<SenderProxy>(
            Sender::ISenderIntfPrx::uncheckedCast(m_communicator->stringToProxy(m_simulator.senderMain().proxy("ssl"))),
            "127.0.0.1", port, 7000);
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_connection);
        m_receiverSystem->initializeRemoteProxies(m_senderProxy);
        m_senderProxy->connection()->setAdapter(m_adapter);
        LegacyProtocol::WireBytes bytes;
        bytes.assign(std::size_t(side) * side * 4, 0x40);
        m_piece = bytes;
    }
    virtual ~Road()
    {
        m_receiverSystem.reset();
        m_communicator->destroy();
        PropertiesGlobalAccessor::ClearInstance();
    }

    void registerReceiver()
    {
        m_senderProxy->registerReceiver(m_receiverSystem->receiver().ident());
        m_back = m_simulator.senderMain().registrations().back().back->ice_oneway();
    }

    // Sends count updates keeping at most inFlight unfinished; the latency of each when inFlight
    // is 1. The seconds it took, or -1 when the road stalled.
    double run(int count, int inFlight, std::vector<double>* latencyUs)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_sent - m_finished < inFlight; }))
                    return -1;
                ++m_sent;
            }
            const auto sent = Clock::now();
            m_back->beginImageUpdate();
            m_back->putImageUpdate(OrvCodec::RAW, 0, 0, short(m_side), short(m_side), m_piece);
            m_back->endImageUpdate(1);
            if (latencyUs != nullptr) {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_finished >= m_sent; }))
                    return -1;
                latencyUs->push_back(std::chrono::duration<double, std::micro>(m_lastFinish - sent).count());
            }
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_finished >= m_sent; }))
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

protected:
    void finished()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_finished;
        m_lastFinish = Clock::now();
        m_changed.notify_all();
    }

    const int m_side;
    SenderSimulator::Simulator m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    DisplayStreamTesting::PropertyConnection m_connection{m_properties};
    std::shared_ptr<SenderProxy> m_senderProxy;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    Receiver::IReceiverIntfPrx m_back;
    LegacyProtocol::WireBytes m_piece;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_sent = 0;
    long long m_finished = 0;
    Clock::time_point m_lastFinish;
};

// The renderer both roads hand their pictures to; onBatch hears each batch end's hand-over (the
// legacy road's; the partial and clearing hand-overs are not an update's end).
class EndingRenderer : public Utilities::Rendering::Testing::RecordingRenderer {
public:
    std::function<void()> onBatch;
    void updateWithSurface(Utilities::Rendering::IRenderResourcePtr& surface, bool batch, bool flag2) override
    {
        RecordingRenderer::updateWithSurface(surface, batch, flag2);
        if (batch && onBatch)
            onBatch();
    }
};

// The session's own router into the display the program builds for a legacy connection: the
// display's decoder state, floor control and resolution states over the session's display link,
// and a render state that hands out the renderer (the legacy road takes only that from it).
// An update ends when its batch end hands the primary surface to the renderer. Without the
// pump (for information) the road answers no request: less work than DisplayStream's road does.
class LegacyRoad : public Road {
public:
    LegacyRoad(const Credentials& credentials, int side, bool pump = true) : Road(credentials, side), m_pump(pump)
    {
        using namespace Receiver;
        m_renderer->keepSurfaces = false;
        m_model = std::make_shared<DisplayModel>(
            m_link,
            std::vector<DisplayModel::ComponentMaker>{
                [this](IDisplaySession&, IDisplayModel* m) {
                    auto* render = new Testing::FakeRenderState(m, nullptr, "render");
                    render->renderer = m_renderer;
                    return render;
                },
                &DisplayModel::makeFloorControlState,
                &DisplayModel::makeDecoderState,
                &DisplayModel::makeResolutionState,
                [](IDisplaySession&, IDisplayModel* m) { return new Testing::FakeInputState(m, nullptr, "input"); },
                [](IDisplaySession&, IDisplayModel* m) { return new Testing::FakeTabletState(m, nullptr, "tablet"); },
            });
        SessionCollaborators collaborators;
        collaborators.displayModel = m_model;
        m_session = std::make_unique<ReceiverSession>(nullptr, "ReceiverSession", collaborators);
        m_link.bind(m_session.get());
        m_session->createProxyContainer(m_receiverSystem, m_senderProxy);
        auto& service = m_receiverSystem->receiver();
        const auto impl = m_session->receiverImpl();
        service.installRouter(std::weak_ptr<IReceiverControlRouter>(impl));
        service.installRouter(std::weak_ptr<IReceiverVideoRouter>(impl));
        registerReceiver();
        m_model->initialize(nullptr);
        m_model->getComponent<IResolutionState>().setResolution(side, side, false);
        m_session->connected({side, side});
        m_model->onConnect();
        // The session's image-request pump, as its connect sequence starts it for a legacy
        // connection: each batch end asks the sender for the next update from the pump's thread,
        // as DisplayStream's feedback controller asks after each frame.
        if (m_pump) {
            m_session->enableLegacy();
            m_session->startImageUpdates();
            m_session->createRequestImageUpdateThread();
        }
        m_renderer->onBatch = [this] { finished(); };
    }
    ~LegacyRoad() override
    {
        if (m_pump) {
            m_session->stopImageUpdates();
            m_session->destroyRequestImageUpdateThread();
        }
        m_model->onDisconnect();
        m_renderer->onBatch = nullptr;
        m_session.reset();
        m_link.bind(nullptr);
        m_receiverSystem.reset();
        m_model.reset();
    }

private:
    const bool m_pump;
    std::shared_ptr<EndingRenderer> m_renderer = std::make_shared<EndingRenderer>();
    Receiver::DisplaySessionLink m_link;
    std::shared_ptr<Receiver::DisplayModel> m_model;
    std::unique_ptr<Receiver::ReceiverSession> m_session;
};

// DisplayStream's client over the same service, into the real compositor, which reports each
// frame it hands to the renderer.
class DisplayStreamRoad : public Road {
public:
    DisplayStreamRoad(const Credentials& credentials, int side) : Road(credentials, side)
    {
        DisplayStream::registerProperties(m_properties.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode(1)});
        VideoComponents::registerComponentProperties(m_properties);
        m_renderer->keepSurfaces = false;
        m_compositor = std::make_shared<Utilities::Rendering::SingleOutputCompositor>(
            [this](const Utilities::Rendering::IRenderResourcePtr&, const Utilities::Geometry::Rectangle&) {
                finished();
            },
            nullptr, nullptr, m_renderer, nullptr);
        registerReceiver();
        m_client =
            DisplayStream::createClient(ConnectionHolder{&m_connection, "bench"}, m_compositor, m_receiverSystem);
        if (m_client->connect() != ClientConnectResult::Connected)
            throw std::runtime_error("DisplayStream did not connect");
    }
    ~DisplayStreamRoad() override
    {
        m_client->disconnect();
        m_client.reset();
    }

private:
    std::shared_ptr<EndingRenderer> m_renderer = std::make_shared<EndingRenderer>();
    std::shared_ptr<Utilities::Rendering::SingleOutputCompositor> m_compositor;
    IProtocolPtr m_client;
};

struct Figures {
    double piecesPerSecond = 0;
    double p50Us = 0;
};

std::unique_ptr<Credentials> g_credentials;
std::map<int, std::unique_ptr<Road>> g_roads;
class UnpacedLegacyRoad : public LegacyRoad {
public:
    UnpacedLegacyRoad(const Credentials& credentials, int side) : LegacyRoad(credentials, side, false) {}
};

enum class Peer { None, Legacy, Unpaced };

std::map<int, Figures> g_legacy;
std::map<int, Figures> g_unpaced;

template <typename R> void measure(benchmark::State& state, Peer peerOf)
{
    const int side = static_cast<int>(state.range(0));
    if (!g_credentials)
        g_credentials = std::make_unique<Credentials>();
    // One road at a time: the previous one's threads would share the cores.
    g_roads.clear();
    auto road = std::make_unique<R>(*g_credentials, side);
    double seconds = 0;
    long long pieces = 0;
    std::vector<double> latency;
    for (auto _ : state) {
        const double elapsed = road->run(kBatch, kInFlight, nullptr);
        const double timed = road->run(kBatch / 4, 1, &latency);
        if (elapsed < 0 || timed < 0) {
            state.SkipWithError("the road stalled");
            break;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        pieces += kBatch;
    }
    g_roads[side] = std::move(road);
    Figures figures;
    figures.piecesPerSecond = seconds > 0 ? double(pieces) / seconds : 0;
    figures.p50Us = percentile(latency, 0.5);
    state.counters["pieces_per_s"] = figures.piecesPerSecond;
    state.counters["p50_us"] = figures.p50Us;
    state.counters["p99_us"] = percentile(latency, 0.99);
    state.SetLabel(std::to_string(std::size_t(side) * side * 4 / 1024) + " KB pieces");
    if (peerOf == Peer::Legacy) {
        g_legacy[side] = figures;
        return;
    }
    if (peerOf == Peer::Unpaced) {
        g_unpaced[side] = figures;
        return;
    }
    // Above 1 is better in both: more pieces, less time.
    for (const auto& [peers, name] : {std::make_pair(&g_legacy, "legacy"), std::make_pair(&g_unpaced, "unpaced")}) {
        const auto peer = peers->find(side);
        if (peer == peers->end() || peer->second.piecesPerSecond <= 0 || figures.p50Us <= 0)
            continue;
        state.counters[std::string("rate_vs_") + name] = figures.piecesPerSecond / peer->second.piecesPerSecond;
        state.counters[std::string("latency_vs_") + name] = peer->second.p50Us / figures.p50Us;
    }
}

void BM_LegacyRoad(benchmark::State& state)
{
    measure<LegacyRoad>(state, Peer::Legacy);
}
void BM_UnpacedLegacyRoad(benchmark::State& state)
{
    measure<UnpacedLegacyRoad>(state, Peer::Unpaced);
}
void BM_DisplayStreamRoad(benchmark::State& state)
{
    measure<DisplayStreamRoad>(state, Peer::None);
}

// 64 x 64 and 256 x 256 RAW pieces: 16 KB and 256 KB (262,144 bytes). Legacy rows first: the
// DisplayStream rows compare with them (the target is against the legacy road with its pump).
BENCHMARK(BM_LegacyRoad)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnpacedLegacyRoad)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DisplayStreamRoad)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// Our own main: the roads' communicators must be destroyed before static destruction.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_roads.clear();
    VideoComponents::resetRegistry();
    g_credentials.reset();
    benchmark::Shutdown();
    return 0;
}
