#pragma once

#include "core/LegacyProtocol/testing/TestPki.h"

#include <DeviceSessionIceIntf.h>
#include <SenderSessionIceIntf.h>

#include <Ice/Ice.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A sender as the receiver's session framework meets it: an Ice server in a communicator of its
// own, on tcp and ssl endpoints of 127.0.0.1 (ssl with a certificate of the given test CA), built
// from the real Slice. It serves a device factory ("SenderDeviceFactory", OrvCore::SenderSession-
// IceIntf) whose create operations make device-session peers; every peer pairs as a sender's
// does: connectRemoteSession builds its proxy back to the caller on the connection of the request.
//
// Scripts: drop operations as an older sender does (they answer OperationNotExistException),
// advertise device proxies at another host and port, raise a Slice user exception from an
// operation, or run a hook inside getSessionId before it answers. Peers record every operation
// they dispatch. Thread-safe; peers are dispatched on the simulator's server pool.
//
// It also serves the sender's main interface and its display, codec, lens and stream-control
// services (SenderMain, scripted there), and can be stopped and started again on the same ports,
// as a sender that restarts.
namespace SenderSimulator {

class Peer;
class KeyboardMousePeer;
class PenPeer;
class ClipboardPeer;
class AudioPeer;
class MicPeer;
struct KeyboardMouseOptions;
class SenderMain;

// What a peer saw of the receiver's side.
struct Pairing {
    Ice::Identity identity;
    Ice::ConnectionPtr connection;
    // Two-way proxy back to the receiver's servant over that connection.
    OrvCore::SessionIceIntfPrx back;
};

class Simulator {
public:
    // Ports 0: any free ones. accelerated: also a "vessassl" endpoint (the reliable-UDP transport
    // plug-in under TLS) on the ssl port's number, as a sender offering the accelerated transport
    // serves it; the transport runs while the simulator does and cannot start again in the same
    // process once stopped, so one accelerated simulator a process (the simulator's process).
    // properties: Ice properties of the simulator's communicator besides its own (a small receive
    // buffer, say, for a sender that falls behind). host: the address served on (a benchmark's
    // emulated link gives the far end's; the identity's certificate must name it).
    Simulator(const LegacyProtocol::Testing::TestPki::Credential& ca,
              const LegacyProtocol::Testing::TestPki::Credential& identity, int tcpPort = 0, int sslPort = 0,
              bool accelerated = false, const Ice::PropertyDict& properties = Ice::PropertyDict(),
              const std::string& host = "127.0.0.1");
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    const Ice::CommunicatorPtr& communicator() const { return m_communicator; }
    const Ice::ObjectAdapterPtr& adapter() const { return m_adapter; }
    // The simulator's endpoint of a protocol ("tcp", "ssl", "vessassl") as text.
    std::string endpoint(const std::string& protocol) const;
    bool serves(const std::string& protocol) const;
    // The device factory's proxy text over a protocol.
    std::string factoryProxy(const std::string& protocol) const;
    Peer& factory() { return *m_factory; }

    // Serves a new device-session peer under a fresh identity; its proxy on the adapter.
    Ice::ObjectPrx addDevicePeer(Peer** peer = nullptr);
    // Every device-session peer made so far, in creation order.
    std::vector<Peer*> devicePeers() const;

    // Operations that every peer made from now on answers with OperationNotExistException.
    void dropOperations(std::set<std::string> operations);
    // Device proxies the factory hands out name this host and port instead of the simulator's.
    void advertise(const std::string& host, int port);

    std::string advertisedEndpoint(const std::string& protocol) const;

    // Device-factory scripts, for the create operations of the factory (by operation name):
    // answer a null proxy; answer OperationNotExistException as a sender without the operation;
    // hold each create request for up to delay before answering (releaseFactory ends every hold
    // at once, as does the simulator's destruction).
    void answerNull(std::set<std::string> operations);
    void dropFactoryOperations(std::set<std::string> operations);
    void delayFactory(std::chrono::milliseconds delay);
    void releaseFactory();
    // Runs the factory's script for one create request; false when it is to answer null.
    bool factoryScript(const Ice::Current& current);

    // Keyboard-and-mouse and pen peers (KeyboardMousePeer.h): served with the facets the options
    // ask for, or answering the pen interface version given. The factory's createKeybdMouseDevice
    // and createPenDevice make them with the options and version set here.
    Ice::ObjectPrx addKeyboardMousePeer(const KeyboardMouseOptions& options, KeyboardMousePeer** peer = nullptr);
    Ice::ObjectPrx addPenPeer(Ice::Int interfaceVersion, PenPeer** peer = nullptr);
    void setKeyboardMouseOptions(const KeyboardMouseOptions& options);
    void setPenInterfaceVersion(Ice::Int interfaceVersion);
    Ice::ObjectPrx addFactoryKeyboardMousePeer();
    Ice::ObjectPrx addFactoryPenPeer();
    // Clipboard peers (ClipboardPeer.h), answering the clipboard interface version given; the
    // factory's createClipboardDevice makes them with the version set here (1 unless set).
    Ice::ObjectPrx addClipboardPeer(Ice::Int interfaceVersion, ClipboardPeer** peer = nullptr);
    void setClipboardInterfaceVersion(Ice::Int interfaceVersion);
    Ice::ObjectPrx addFactoryClipboardPeer();
    // The audio devices (AudioPeers.h): the capture device the receiver's playback pairs with and
    // the playback device its microphone pairs with; the factory's createVirtualAudioDevice and
    // createPhysicalMicDevice make them.
    Ice::ObjectPrx addAudioPeer(AudioPeer** peer = nullptr);
    Ice::ObjectPrx addMicPeer(MicPeer** peer = nullptr);

    // The main sender interface and its services.
    SenderMain& senderMain() { return *m_main; }
    // Serves security as the sender's security service under "SenderImpl", the identity a
    // receiver dials first, and moves the main interface to "Sender", where a security service's
    // Authorize points (also after a restart).
    void serveSecurity(const Ice::ObjectPtr& security);
    // The security service's proxy text over a protocol of the simulator.
    std::string securityProxy(const std::string& protocol) const;
    // Stops serving: the endpoints close and connections to them are lost. stop and start are for
    // the test's own thread, while no request of the receiver is being dispatched. Until start,
    // the TCP ports stay bound without listening: a dial is refused, and no other socket of the
    // machine (a parallel test's listener or outgoing connection) can take a port meanwhile.
    void stop();
    // Serves again on the ports of before, with the factory and main objects (earlier device
    // peers are gone, as with a sender that restarted).
    void start();

private:
    Ice::ObjectPtr wrap(const Ice::ObjectPtr& servant) const;
    // Keeps a device peer and its servant for the simulator's life and serves it: its proxy.
    Ice::ObjectPrx addDevice(Peer* peer, const Ice::ObjectPtr& servant);

    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    std::string m_endpoints;
    // The sockets that keep the TCP ports between stop and start.
    std::vector<int> m_heldPorts;
    std::unique_ptr<SenderMain> m_main;
    Peer* m_factory = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Peer*> m_devicePeers;
    std::vector<Ice::ObjectPtr> m_holders;
    std::set<std::string> m_dropped;
    std::set<std::string> m_nullAnswers;
    std::set<std::string> m_factoryDropped;
    std::chrono::milliseconds m_factoryDelay{0};
    bool m_factoryReleased = false;
    std::condition_variable m_factoryRelease;
    std::string m_advertisedHost;
    int m_advertisedPort = 0;
    std::shared_ptr<KeyboardMouseOptions> m_keyboardMouseOptions;
    Ice::Int m_penInterfaceVersion = 1;
    Ice::Int m_clipboardInterfaceVersion = 1;
    Ice::ObjectPtr m_security;
};

// Answers like a sender's session object; the record and the scripts of one peer.
class Peer {
public:
    virtual ~Peer() = default;

    std::vector<std::string> calls() const;
    // When each dispatch of the operation arrived (steady clock), in arrival order.
    std::vector<std::chrono::steady_clock::time_point> callTimes(const std::string& operation) const;
    bool waitForCall(const std::string& operation, std::size_t count = 1, int limitMs = 20000) const;
    std::vector<Pairing> pairings() const;

    // The next dispatches of operation throw what thrower throws.
    void failWith(const std::string& operation, std::function<void()> thrower);
    // Every later dispatch of operation is answered this long after it arrived (before a
    // failWith thrower runs), as by a slow sender; zero answers at once again.
    void delay(const std::string& operation, std::chrono::milliseconds by);
    // Runs inside getSessionId, on the dispatch thread, before it answers.
    void onGetSessionId(std::function<void()> hook);

    // The next dispatch of operation on any servant of the process (Ice's own operations among
    // them) runs hook on its dispatch thread before it is answered, once: how a process stops at a
    // chosen call of a sender's road.
    static void holdNext(const std::string& operation, std::function<void()> hook);
    // Runs the hook holdNext left for this operation, if any. Every simulator's communicator
    // calls it once for each request it dispatches, before the servant runs: a hold told while
    // the process is stopped at one call stops it at a later call, not again at that one.
    static void arriving(const std::string& operation);
    // Every operation that has arrived in the process so far, once each, in the order of its first
    // arrival: the operations a receiver's road has called on it.
    static std::vector<std::string> arrived();
    // How many connections the process's simulators have accepted so far, each once: a receiver
    // that opens a connection anew after its earlier one was closed adds one.
    static std::size_t acceptedConnections();
    // Counts one accepted connection; the simulators' communicators call it.
    static void accepted();

    const std::string& sessionId() const { return m_sessionId; }

protected:
    explicit Peer(std::string sessionId) : m_sessionId(std::move(sessionId)) {}

    void hit(const Ice::Current& current);
    void paired(const Ice::Identity& identity, const Ice::Current& current);
    std::string answerSessionId(const Ice::Current& current);

private:
    const std::string m_sessionId;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_called;
    std::vector<std::string> m_calls;
    std::vector<std::chrono::steady_clock::time_point> m_callTimes;
    std::vector<Pairing> m_pairings;
    std::string m_failOperation;
    std::function<void()> m_thrower;
    std::map<std::string, std::chrono::milliseconds> m_delays;
    std::function<void()> m_getSessionIdHook;
};

} // namespace SenderSimulator
