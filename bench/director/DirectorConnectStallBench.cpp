// How long the UI thread stops answering while the UI director connects a session to a sender
// that is a WAN round trip away. The sender simulator serves in a network namespace of its own
// behind the emulated link (bench/common WanLink: TUN devices and a delay forwarder, both ways
// alike); the director in this process connects its session from the launcher's road
// (connectToSender with a host text), signs in, opens the device channels and shows the session
// connected on the control panel. A 1 ms timer on the UI thread notes the longest gap between two
// of its ticks from the connect request until the panel shows the connection (and a little
// after). The peer is one round trip: an Ice ping of the simulator over an open connection on the
// same link, taken in the same run. Printed: per round trip set, the longest stall, the whole
// connect, the time of the director's own connect steps (slotConnected: channels, handlers,
// window, panel), the round trip and the ratio longest stall / round trip.
//
// Needs root (two network namespaces and TUN devices); otherwise it says which step failed.
// Usage: DirectorConnectStallBench [connects per link, default 5]
#include "bench/common/LossNamespace.h"
#include "bench/common/WanLink.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/director/UIDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/system/TouchPreference.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <Ice/Ice.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using LegacyProtocol::Testing::TestPki;

constexpr const char* kProgram = "DirectorConnectStallBench";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool pumpUntil(const std::function<bool()>& done, double limitMs = 60000)
{
    const auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void pumpFor(double ms)
{
    const auto start = Clock::now();
    while (msSince(start) < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// The UI thread's longest gap between two ticks of a 1 ms timer while it runs.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longestMs = std::max(m_longestMs, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void start()
    {
        m_longestMs = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longestMs;
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longestMs = 0;
};

// The director as the program makes it, the person at the sign-in box answering at once.
class StallDirector : public Receiver::UIDirector {
public:
    explicit StallDirector(std::shared_ptr<Security::CertificateStore> store)
        : UIDirector(1, nullptr, nullptr, false, std::move(store))
    {
    }
    void getCredentialsFromUser(Receiver::IReceiverSession&, std::string& user, std::string& password,
                                bool& ok) override
    {
        user = "user";
        password = "bench-password";
        ok = true;
    }
    // The director's own share of the stall: its connect steps (channels, handlers, windows, panel).
    void slotConnected(Receiver::IReceiverSession& session) override
    {
        const auto start = Clock::now();
        UIDirector::slotConnected(session);
        connectedStepsMs = msSince(start);
    }
    double connectedStepsMs = 0;
};

std::string farHost()
{
    const sockaddr_in far = WanLink::farAddress(0);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &far.sin_addr, text, sizeof text);
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row {
    double oneWayMs = 0;
    double roundTripMs = 0;
    std::vector<double> stallsMs;
    std::vector<double> connectsMs;
    std::vector<double> stepsMs;
    int failed = 0;
};

int inner(int argc, char** argv)
{
    const int connects = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string error;
    std::unique_ptr<WanLink> link = WanLink::open(0xD1EC7, error);
    if (!link) {
        std::printf("%s: skipped: %s\n", kProgram, error.c_str());
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    auto properties = std::make_shared<Receiver::UserProperties>();
    PropertiesGlobalAccessor::Initialize(properties);
    Receiver::TouchPreference::create(new Receiver::TouchPreference());
    Receiver::Globals::isShowGuiDialogs = false;

    const std::string host = farHost();
    TestPki pki;
    const TestPki::Credential ca = pki.makeCa("ca", "Bench CA", TestPki::KeyType::EcP256);
    const TestPki::Credential sender =
        pki.makeLeaf("sender", ca, "sender.bench", {"IP:" + host}, TestPki::KeyType::EcP256);
    const TestPki::Credential receiver =
        pki.makeLeaf("receiver", ca, "receiver.bench", {"DNS:receiver.bench"}, TestPki::KeyType::EcP256);

    // The sender: made on a thread inside the far namespace, so its sockets are the far end's.
    std::unique_ptr<SenderSimulator::Simulator> simulator;
    IceUtil::Handle<Security::Testing::ScriptedSenderSecurity> security;
    link->inPeer([&] {
        simulator = std::make_unique<SenderSimulator::Simulator>(ca, sender, 0, 0, false, Ice::PropertyDict(), host);
        security = new Security::Testing::ScriptedSenderSecurity;
        security->setMethods2({static_cast<unsigned char>(SecurityNS::AuthMethodUserDomainPassword)});
        simulator->serveSecurity(security);
        security->setSenderObject(simulator->communicator()->stringToProxy(simulator->senderMain().proxy("ssl")));
        simulator->senderMain().setTexts("getCapabilities", {"enctype:NC2;"});
    });
    const std::string endpoint = simulator->endpoint("ssl");
    const std::string port = endpoint.substr(endpoint.find(" -p ") + 4, endpoint.find(' ', endpoint.find(" -p ") + 4) -
                                                                            (endpoint.find(" -p ") + 4));

    auto store = std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>());
    Ice::InitializationData init;
    init.properties = TestPki::tlsProperties(ca, &receiver);
    init.properties->setProperty("Ice.RetryIntervals", "-1");
    Ice::CommunicatorPtr communicator = Ice::initialize(init);
    Security::CertificateVerifier::install(communicator, store);
    Receiver::IceFacade::destroy();
    Receiver::IceFacade::Instance()->init(communicator);

    std::vector<Row> rows;
    {
        StallDirector director(store);
        Receiver::ZqMainUI* panel = director.controlPanel();
        Receiver::IReceiverSession* session = director.getSessions().front();
        StallProbe probe;
        const Ice::ObjectPrx pinged = communicator->stringToProxy(simulator->factoryProxy("ssl"));
        for (double oneWay : {10.0, 20.0}) {
            LinkShaper::Conditions conditions;
            conditions.oneWayDelayMs = oneWay;
            conditions.megabitsPerSecond = 100;
            link->setConditions(conditions);
            Row row;
            row.oneWayMs = oneWay;
            // One round trip on an open connection (the first ping opens it).
            pinged->ice_ping();
            std::vector<double> trips;
            for (int i = 0; i < 21; ++i) {
                const auto start = Clock::now();
                pinged->ice_ping();
                trips.push_back(msSince(start));
            }
            row.roundTripMs = median(trips);
            for (int i = 0; i < connects; ++i) {
                const auto start = Clock::now();
                probe.start();
                director.connectToSender(host + ":" + port);
                const bool connected = pumpUntil([&] { return panel->isConnected() && session->isConnected(); });
                const double connectMs = msSince(start);
                // What the connect leaves queued on the UI thread runs within a few round trips.
                pumpFor(5 * row.roundTripMs);
                const double stall = probe.stop();
                if (connected) {
                    row.stallsMs.push_back(stall);
                    row.connectsMs.push_back(connectMs);
                    row.stepsMs.push_back(director.connectedStepsMs);
                } else {
                    ++row.failed;
                    std::fprintf(stderr, "%s: connect %d over %.0f ms one way did not finish\n", kProgram, i, oneWay);
                }
                director.disconnectAll();
                pumpUntil([&] { return !session->isConnected() && !session->isConnecting() && !panel->isConnected(); },
                          30000);
                pumpFor(300);
            }
            rows.push_back(row);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
    Receiver::IceFacade::destroy();
    communicator->destroy();
    simulator.reset();

    std::printf("\n%s: the UI thread's longest stall during a connect, %d connects per link\n", kProgram, connects);
    std::printf("%-12s %10s %16s %16s %14s %18s %18s\n", "one way ms", "rtt ms", "longest stall ms", "worst stall ms",
                "connect ms", "slotConnected ms", "ratio stall/rtt");
    int failed = 0;
    for (const Row& row : rows) {
        failed += row.failed;
        if (row.stallsMs.empty()) {
            std::printf("%-12.0f %10.2f %16s %16s %14s %18s %18s\n", row.oneWayMs, row.roundTripMs, "-", "-", "-", "-",
                        "-");
            continue;
        }
        const double stall = median(row.stallsMs);
        const double worst = *std::max_element(row.stallsMs.begin(), row.stallsMs.end());
        std::printf("%-12.0f %10.2f %16.1f %16.1f %14.1f %18.1f %18.2f\n", row.oneWayMs, row.roundTripMs, stall, worst,
                    median(row.connectsMs), median(row.stepsMs), row.roundTripMs > 0 ? stall / row.roundTripMs : 0.0);
    }
    std::printf("(medians; \"worst\" is the largest of the connects; the probe ticks every 1 ms)\n");
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (LossNamespace::isInnerRun(argc, argv)) {
        argv[1] = argv[0];
        return inner(argc - 1, argv + 1);
    }
    const LossNamespace::Outcome outcome = LossNamespace::runInside(kProgram, argc, argv, 10 * 60, true);
    if (!outcome.ran) {
        std::printf("%s: skipped: %s\n", kProgram, outcome.skipReason.c_str());
        return 0;
    }
    return outcome.exitStatus;
}
