/*
 * Plays the sender's end of a session over Ice: a main object hands out proxies to display, codec,
 * lens and stream control objects, while a test scripts the answers and reads back what the
 * receiver asked for. The servants keep little state of their own; they forward to SenderMain,
 * which holds scripts and records under m_mutex, and they record calls through hit. Each object is
 * served behind an interceptor that can refuse operations by name. SenderMain's getters return
 * copies, and its hooks run with m_mutex released, so a hook may call back into it. Separate
 * mutexes guard the pulse thread and the held pings. Servants refer to SenderMain by plain
 * reference, so it has to outlive their dispatches.
 */
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"

#include "core/LegacyProtocol/Session/testing/MediaStreamPeers.h"

#include <ICodecIntf.h>
#include <IIceSenderLens.h>
#include <ISenderDisplayIntf.h>
#include <ISenderIntf.h>
#include <IStreamControl.h>

#include <algorithm>
#include <utility>

namespace SenderSimulator {
namespace {

// The names under which the main object hands out its services, as a sender lists them.
const char kDisplay[] = "SenderDisplay";
const char kCodec[] = "CodecIntf";
const char kLens[] = "LensIntf";
const char kStreamControl[] = "StreamControl";
const char kDeviceFactory[] = "SenderDeviceFactory";
// Only the first identity of the main object: moveMain can serve it under another name later, so
// proxies to it are built from mainName().
const char kMain[] = "SenderImpl";

// Answers follow one pattern: the comma operator records the call first and then builds the
// result, so a call is on record even if building its answer throws.
class MainPeer : public Sender::ISenderIntf, public Peer {
public:
    explicit MainPeer(SenderMain& owner) : Peer(kMain), m_owner(owner) {}

    void registerReceiver(const Ice::Identity& identity, const Ice::Current& c) override
    {
        // The registration is stored, and its hook has run, before the call is recorded. Whoever
        // waits for the recorded call can therefore read registrations() at once.
        m_owner.registered(c.operation, identity, c), call(c);
    }
    void registerReceiverForVessaUdp(const Ice::Identity& identity, const Ice::Current& c) override
    {
        m_owner.registered(c.operation, identity, c), call(c);
    }
    // Recorded only: no Registration is made from the proxy, so such a receiver gets no cookie,
    // hook or pulses.
    void registerReceiverAsProxy(const Ice::ObjectPrx&, const Ice::Current& c) override { call(c); }
    Ice::ObjectPrx getCodecIntf(const Ice::Current& c) override { return call(c), object(kCodec, c); }
    Ice::ObjectPrx getDisplayIntf(const Ice::Current& c) override { return call(c), object(kDisplay, c); }
    Ice::ObjectPrx getLens(const Ice::Current& c) override { return call(c), object(kLens, c); }
    Ice::ObjectPrx createStreamControl(const Ice::Current& c) override { return call(c), object(kStreamControl, c); }
    Sender::ISenderIntfPrx getVessaSenderIntf(const Ice::Current& c) override
    {
        // The cast makes no remote call and passes a null proxy through, so a scripted null answer
        // reaches the receiver as null.
        return call(c), Sender::ISenderIntfPrx::uncheckedCast(m_owner.acceleratedMain(c));
    }
    std::string getTransportCapabilities(const Ice::Current& c) override
    {
        return call(c), m_owner.transportCapabilities();
    }
    Ice::ObjectPrx getSenderDeviceFactory(const Ice::Current& c) override { return call(c), object(kDeviceFactory, c); }
    void sync(const Ice::Current& c) override { call(c); }
    // Pings bypass call(), so they neither appear among the recorded calls nor add their
    // connection to connections(). While pings are held, this blocks the dispatching thread.
    void ice_ping(const Ice::Current&) const override { m_owner.waitWhilePingsHeld(); }
    Ice::Int getSyncTimeout(const Ice::Current& c) override { return call(c), m_owner.syncTimeout(); }
    void setSyncTimeout(Ice::Int timeout, const Ice::Current& c) override
    {
        // Stored before the call is recorded: a test that waited for the call reads the value.
        m_owner.storeSyncTimeout(timeout);
        call(c);
    }
    void connectionComplete(const Ice::Current& c) override { call(c); }
    LegacyProtocol::WireStrings getVordaVersion(const Ice::Current& c) override { return call(c), texts(c); }
    LegacyProtocol::WireStrings getVordaOS(const Ice::Current& c) override { return call(c), texts(c); }
    LegacyProtocol::WireStrings getVordaModel(const Ice::Current& c) override { return call(c), texts(c); }
    std::string getVordaArch(const Ice::Current& c) override { return call(c), m_owner.arch(); }
    Sender::ServiceDict getServices(const Ice::Current& c) override { return call(c), m_owner.services(c); }

private:
    // The connection is noted before the call is recorded, so a test that saw the call also finds
    // its connection in connections().
    void call(const Ice::Current& c)
    {
        m_owner.seen(c);
        hit(c);
    }
    Ice::ObjectPrx object(const char* name, const Ice::Current& c) const
    {
        return m_owner.objectProxy(c.operation, name, c);
    }
    // The operation's own name is the key into the scripted texts, which lets one helper answer
    // the version, OS and model queries. An operation without texts gets an empty sequence.
    LegacyProtocol::WireStrings texts(const Ice::Current& c) const
    {
        const std::vector<std::string> answer = m_owner.texts(c.operation);
        return LegacyProtocol::WireStrings(answer.begin(), answer.end());
    }

    SenderMain& m_owner;
};

// Keeps the receiver's display wishes as lists in arrival order, under its own mutex rather than
// SenderMain's. The wishes are only noted: getDisplayProperties goes on answering the size set by
// setDisplaySize.
class DisplayPeer : public Sender::ISenderDisplayIntf, public Peer {
public:
    explicit DisplayPeer(SenderMain& owner) : Peer(kDisplay), m_owner(owner) {}
    void requestImageUpdate(bool full, const Ice::Current& c) override
    {
        // The image hook runs inside this call, on the dispatching thread, so the call is recorded
        // and answered only after the hook returns.
        m_owner.imageRequested(full);
        hit(c);
    }
    Sender::IDisplayPropertiesPtr getDisplayProperties(const Ice::Current& c) override
    {
        const std::pair<int, int> size = m_owner.displaySize();
        return hit(c), new Sender::IDisplayProperties(size.first, size.second);
    }
    void setDisplayProperties(const Sender::IDisplayPropertiesPtr& size, const Ice::Current& c) override
    {
        note([&](SenderMain::DisplayRequests& r) {
            // Ice lets a class parameter arrive as null. That is noted as (-1, -1), which keeps
            // the request visible in the list instead of dereferencing a null pointer.
            r.sizes.emplace_back(size ? size->width : -1, size ? size->height : -1);
        });
        hit(c);
    }
    bool isImagePrefetchEnabled(const Ice::Current& c) override { return hit(c), m_owner.imagePrefetch(); }
    void setDisplays(const OrvDisplay::DisplayPropertiesSeq& displays, const Ice::Current& c) override
    {
        note([&](SenderMain::DisplayRequests& r) { r.layouts.emplace_back(displays.begin(), displays.end()); });
        hit(c);
    }
    void setExperienceMode(Sender::ExperienceMode mode, const Ice::Current& c) override
    {
        note([&](SenderMain::DisplayRequests& r) { r.modes.push_back(mode); });
        hit(c);
    }
    void setMinimumImageQuality(Ice::Int value, const Ice::Current& c) override
    {
        note([&](SenderMain::DisplayRequests& r) { r.qualities.push_back(value); });
        hit(c);
    }
    void setMinimumUpdateRate(Ice::Int value, const Ice::Current& c) override
    {
        note([&](SenderMain::DisplayRequests& r) { r.rates.push_back(value); });
        hit(c);
    }
    void setDesiredBandwidth(Ice::Int value, const Ice::Current& c) override
    {
        note([&](SenderMain::DisplayRequests& r) { r.bandwidths.push_back(value); });
        hit(c);
    }

    SenderMain::DisplayRequests requests() const
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        return m_requests;
    }

private:
    // Runs the change with the mutex held. The change should touch nothing but the requests it is
    // given; calling requests() from it would lock the same mutex twice.
    template <typename F> void note(F&& change)
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        change(m_requests);
    }

    SenderMain& m_owner;
    mutable std::mutex m_requestMutex;
    SenderMain::DisplayRequests m_requests;
};

// Setters add to the histories in SenderMain but do not affect the getters: after
// setQualityFactor(60), getQualityFactor still answers 80, and getCodec always answers Tavix3.
class CodecPeer : public OrvCodec::ICodecIntf, public Peer {
public:
    explicit CodecPeer(SenderMain& owner) : Peer(kCodec), m_owner(owner) {}
    void setCodec(OrvCodec::ImageCodec codec, const Ice::Current& c) override
    {
        m_owner.codecSet(codec);
        hit(c);
    }
    OrvCodec::ImageCodec getCodec(const Ice::Current& c) override { return hit(c), OrvCodec::Tavix3; }
    void setQualityFactor(Ice::Int quality, const Ice::Current& c) override
    {
        m_owner.qualityFactorSet(quality);
        hit(c);
    }
    Ice::Int getQualityFactor(const Ice::Current& c) override { return hit(c), 80; }
    OrvCodec::ImageCodecSeq getSupportedCodecs(const Ice::Current& c) override
    {
        hit(c);
        const std::vector<int> codecs = m_owner.supportedCodecs();
        OrvCodec::ImageCodecSeq answer;
        for (const int codec : codecs) {
            // The script holds plain ints, so they are converted one by one; order and duplicates
            // are kept as scripted.
            answer.push_back(static_cast<OrvCodec::ImageCodec>(codec));
        }
        return answer;
    }
    void setQualityBoost(bool enabled, const Ice::Current& c) override
    {
        m_owner.qualityBoostSet(enabled);
        hit(c);
    }

private:
    SenderMain& m_owner;
};

class LensPeer : public Sender::IIceSenderLens, public Peer {
public:
    explicit LensPeer(const SenderMain& owner) : Peer(kLens), m_owner(owner) {}
    bool isLensEnabled(const Ice::Current& c) override { return hit(c), m_owner.lensEnabled(); }
    Sender::IIceLensRectSeq getLensViewport(const Ice::Current& c) override
    {
        hit(c);
        const std::vector<Sender::IIceLensRect> rects = m_owner.lensViewport();
        return Sender::IIceLensRectSeq(rects.begin(), rects.end());
    }

private:
    const SenderMain& m_owner;
};

// Creating a stream goes through MediaStreamPeers, which picks the id and serves the objects.
// Destroying one is only recorded here; nothing is taken off the adapter.
class StreamControlPeer : public MediaStream::IStreamControl, public Peer {
public:
    StreamControlPeer(const SenderMain& owner, MediaStreamPeers& streams)
        : Peer(kStreamControl), m_owner(owner), m_streams(streams)
    {
    }
    void enableGridPipeline(const Ice::Current& c) override { hit(c); }
    std::string createVideoStream(Ice::Int, const Ice::Current& c) override { return hit(c), create("video", c); }
    void destroyVideoStream(const std::string&, const Ice::Current& c) override { hit(c); }
    // The first text set for "getCapabilities", else none.
    std::string getCapabilities(const Ice::Current& c) override
    {
        hit(c);
        const std::vector<std::string> texts = m_owner.texts("getCapabilities");
        return texts.empty() ? std::string() : texts.front();
    }
    std::string createCursorStream(const Ice::Current& c) override { return hit(c), create("cursor", c); }
    void destroyCursorStream(const std::string&, const Ice::Current& c) override { hit(c); }
    std::string createNotificationStream(const Ice::Current& c) override { return hit(c), create("notification", c); }
    void destroyNotificationStream(const std::string&, const Ice::Current& c) override { hit(c); }
    std::string getSenderStatus(const Ice::Current& c) override { return hit(c), "Active"; }

private:
    // The stream's id as scripted, its sender objects served.
    std::string create(const std::string& kind, const Ice::Current& c)
    {
        const std::string id = m_streams.streamId(kind);
        // Served before the id is returned: the receiver may call the stream's objects as soon as
        // it knows the id, and would otherwise find nothing there.
        m_streams.serveStream(kind, id, c);
        return id;
    }

    const SenderMain& m_owner;
    MediaStreamPeers& m_streams;
};

// Answers the operations the script has dropped as a sender that predates them does; consulted
// on every dispatch, so a script applies to objects already served.
class ScriptedDrops : public Ice::DispatchInterceptor {
public:
    ScriptedDrops(Ice::ObjectPtr servant, const SenderMain& owner) : m_servant(std::move(servant)), m_owner(owner) {}

    bool dispatch(Ice::Request& request) override
    {
        const Ice::Current& current = request.getCurrent();
        // The check sees the operation name before the servant does, so a dropped call leaves no
        // record in the servant. Built-in operations such as ice_ping pass through here too and
        // can be dropped the same way.
        if (m_owner.dropped(current.operation)) {
            throw Ice::OperationNotExistException(__FILE__, __LINE__, current.id, current.facet, current.operation);
        }
        return m_servant->ice_dispatch(request);
    }

private:
    Ice::ObjectPtr m_servant;
    const SenderMain& m_owner;
};

// Puts a new servant into the list under a counted handle and returns the raw pointer with its
// concrete type. The raw pointer owns nothing; it stays valid because the list keeps its handle.
template <typename T>
T* keep(std::vector<std::pair<std::string, Ice::ObjectPtr>>& servants, const char* name, T* servant)
{
    servants.emplace_back(name, Ice::ObjectPtr(servant));
    return servant;
}

} // namespace

SenderMain::SenderMain(Simulator& simulator) : m_simulator(simulator)
{
    m_main = keep(m_servants, kMain, new MainPeer(*this));
    m_display = keep(m_servants, kDisplay, new DisplayPeer(*this));
    m_codec = keep(m_servants, kCodec, new CodecPeer(*this));
    m_lens = keep(m_servants, kLens, new LensPeer(*this));
    // Has to exist before the stream control servant, which is given a reference to it.
    m_mediaStreams = std::make_unique<MediaStreamPeers>();
    m_streamControl = keep(m_servants, kStreamControl, new StreamControlPeer(*this, *m_mediaStreams));
    m_texts["getVordaVersion"] = {"20.1.0.100"};
    m_texts["getVordaOS"] = {"Linux"};
    m_texts["getVordaModel"] = {"SenderSimulator"};
}

// Both steps release threads that still use this object: the pulse thread is joined, then pings
// still held are let go, so their dispatches do not wait on a condition that is about to be
// destroyed.
SenderMain::~SenderMain()
{
    stopPulses();
    holdPings(false);
}

void SenderMain::holdPings(bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_pingMutex);
        m_pingsHeld = held;
    }
    m_pingsReleased.notify_all();
}

// Counts a ping only if it really has to wait, then sleeps until the hold ends. The one condition
// variable carries two messages, "a ping is now held" and "pings are released", which is why
// everyone is notified and each waiter checks its own predicate.
void SenderMain::waitWhilePingsHeld()
{
    std::unique_lock<std::mutex> lock(m_pingMutex);
    if (m_pingsHeld) {
        ++m_heldPings;
        m_pingsReleased.notify_all();
    }
    m_pingsReleased.wait(lock, [this] { return !m_pingsHeld; });
}

bool SenderMain::waitForHeldPing(int limitMs)
{
    std::unique_lock<std::mutex> lock(m_pingMutex);
    // The count is not lowered when pings are released, so after a first held ping, later waits
    // return true immediately, even for a new hold. False means the limit passed with no ping ever
    // held.
    return m_pingsReleased.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_heldPings > 0; });
}

void SenderMain::handOutReconnectCookie(const std::string& cookie)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reconnectCookie = cookie;
}

void SenderMain::pulseReceivers(std::chrono::milliseconds period)
{
    // An earlier pulse thread has to be joined first: assigning to a std::thread that is still
    // joinable terminates the program.
    stopPulses();
    {
        std::lock_guard<std::mutex> lock(m_pulseMutex);
        // Cleared before the thread starts; with the flag still set by stopPulses, the new thread
        // would leave its loop without a single pulse.
        m_pulsesStopped = false;
    }
    m_pulses = std::thread([this, period] {
        std::unique_lock<std::mutex> lock(m_pulseMutex);
        // The wait is both timer and stop signal: it gives false when the period runs out, which
        // sends a round, and true once stopped, which ends the loop. With a period of 100 ms the
        // first round goes out after about 100 ms, not at the start.
        while (!m_pulseWake.wait_for(lock, period, [this] { return m_pulsesStopped; })) {
            // Works on a copy, so receivers registering during a round are picked up in the next
            // one. A receiver that registered twice is pulsed twice per round. This takes m_mutex
            // while m_pulseMutex is held, so code holding m_mutex must not go on to lock
            // m_pulseMutex.
            for (const Registration& registration : registrations()) {
                if (!registration.back) {
                    continue;
                }
                // Unawaited: a receiver that stopped reading never holds up the others' pulses.
                try {
                    registration.back->ice_oneway()->begin_sync();
                } catch (const Ice::Exception&) {
                    // That receiver's connection is gone; it gets no more pulses from here.
                }
            }
        }
    });
}

// May be called repeatedly, or with no thread running. It must not be called from the pulse
// thread, which would then join itself.
void SenderMain::stopPulses()
{
    {
        std::lock_guard<std::mutex> lock(m_pulseMutex);
        // Set under the mutex so that the change cannot fall between the thread's check of the
        // flag and its going to sleep, which would delay the stop by a whole period. The lock is
        // given up before the join because the thread needs it to wake.
        m_pulsesStopped = true;
    }
    m_pulseWake.notify_all();
    if (m_pulses.joinable()) {
        m_pulses.join();
    }
}

// Every adapter gets interceptors of its own, but the servants behind them are shared, so calls
// arriving through different adapters end up in the same records.
void SenderMain::addTo(const Ice::ObjectAdapterPtr& adapter)
{
    for (const auto& servant : m_servants) {
        adapter->add(new ScriptedDrops(servant.second, *this), Ice::stringToIdentity(servant.first));
    }
}

std::string SenderMain::proxy(const std::string& protocol) const
{
    return mainName() + ":" + m_simulator.endpoint(protocol);
}

SenderMain::DisplayRequests SenderMain::displayRequests() const
{
    // The cast holds because the constructor stores a DisplayPeer here.
    return static_cast<const DisplayPeer*>(m_display)->requests();
}

std::string SenderMain::mainName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mainName;
}

// Re-serves the main object under a new identity. It has to be on this adapter already, since Ice
// throws when asked to remove an unknown identity; adding throws likewise if the new name is
// taken. Renaming the list entry as well makes a later addTo use the new name.
void SenderMain::moveMain(const Ice::ObjectAdapterPtr& adapter, const std::string& name)
{
    std::string previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::exchange(m_mainName, name);
    }
    for (auto& servant : m_servants) {
        if (servant.first == previous) {
            adapter->remove(Ice::stringToIdentity(previous));
            servant.first = name;
            adapter->add(new ScriptedDrops(servant.second, *this), Ice::stringToIdentity(name));
        }
    }
}

// Replaces the whole set rather than adding to it, so an empty set brings every operation back.
void SenderMain::dropOperations(std::set<std::string> operations)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped = std::move(operations);
}

void SenderMain::advertiseProtocol(const std::string& protocol)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_protocol = protocol;
}

// Scripts the proxy one operation returns. Empty text does not restore the default: it makes the
// operation answer a null proxy.
void SenderMain::answerProxy(const std::string& operation, const std::string& proxyText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[operation] = proxyText;
}

void SenderMain::setServices(std::map<std::string, std::string> services)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A flag of its own tells "no services scripted" from "scripted to list none": after
    // setServices({}) the receiver gets an empty dictionary, not the default one.
    m_customServices = true;
    m_services = std::move(services);
}

void SenderMain::setTexts(const std::string& operation, std::vector<std::string> texts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts[operation] = std::move(texts);
}

void SenderMain::setArch(const std::string& arch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_arch = arch;
}

std::vector<SenderMain::Registration> SenderMain::registrations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registrations;
}

std::vector<Ice::ConnectionPtr> SenderMain::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

void SenderMain::setTransportCapabilities(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transportCapabilities = text;
}

std::string SenderMain::transportCapabilities() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transportCapabilities;
}

void SenderMain::setLens(bool enabled, std::vector<Sender::IIceLensRect> viewport)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lensEnabled = enabled;
    m_lensViewport = std::move(viewport);
}

bool SenderMain::lensEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lensEnabled;
}

std::vector<Sender::IIceLensRect> SenderMain::lensViewport() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lensViewport;
}

void SenderMain::setDisplaySize(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displaySize = {width, height};
}

std::pair<int, int> SenderMain::displaySize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_displaySize;
}

int SenderMain::syncTimeout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncTimeout;
}

bool SenderMain::dropped(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped.count(operation) != 0;
}

// Chooses the protocol to advertise: the scripted one, else that of the connection the call came
// in on, else "ssl" when the call has no connection. The lock is limited to the copy, as m_mutex
// is not recursive and nothing else here needs it.
std::string SenderMain::endpointFor(const Ice::Current& c) const
{
    std::string protocol;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        protocol = m_protocol;
    }
    if (protocol.empty()) {
        protocol = c.con ? c.con->type() : "ssl";
    }
    return m_simulator.advertisedEndpoint(protocol);
}

// Without a "vessassl" endpoint this is an ordinary lookup of the main object, including any
// scripted answer for the operation. With one, the proxy is built directly from that endpoint and
// a scripted answer is not consulted.
Ice::ObjectPrx SenderMain::acceleratedMain(const Ice::Current& c) const
{
    if (!m_simulator.serves("vessassl")) {
        return objectProxy(c.operation, mainName(), c);
    }
    return c.adapter->getCommunicator()->stringToProxy(mainName() + ":" + m_simulator.advertisedEndpoint("vessassl"));
}

// Tries three sources in order: the answer scripted for the operation, the service source's proxy
// for the name, then the name at the advertised endpoint. For example, getCodecIntf with nothing
// scripted or sourced yields "CodecIntf:" followed by endpointFor(c).
Ice::ObjectPrx SenderMain::objectProxy(const std::string& operation, const std::string& name,
                                       const Ice::Current& c) const
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto scripted = m_answers.find(operation);
        if (scripted != m_answers.end()) {
            text = scripted->second;
            if (text.empty()) {
                return nullptr;
            }
        }
    }
    // Text is still empty only if nothing was scripted, as a scripted empty answer has already
    // returned null. The lock is released by now, which matters because sourcedServices and
    // endpointFor each take it again.
    if (text.empty()) {
        const std::map<std::string, Ice::ObjectPrx> sourced = sourcedServices(c);
        const auto found = sourced.find(name);
        if (found != sourced.end()) {
            return found->second;
        }
        // The device factory is the simulator's own, served under its fixed identity.
        text = name + ":" + endpointFor(c);
    }
    return c.adapter->getCommunicator()->stringToProxy(text);
}

std::map<std::string, Ice::ObjectPrx> SenderMain::sourcedServices(const Ice::Current& c) const
{
    std::function<std::map<std::string, Ice::ObjectPrx>(const Ice::Current&)> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The function is copied out and called without the lock, so it may use SenderMain itself,
        // and a replacement set meanwhile does not disturb the call in progress.
        source = m_serviceSource;
    }
    return source ? source(c) : std::map<std::string, Ice::ObjectPrx>();
}

void SenderMain::serviceSource(std::function<std::map<std::string, Ice::ObjectPrx>(const Ice::Current&)> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serviceSource = std::move(source);
}

void SenderMain::onRegistration(std::function<void(const Registration&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registrationHook = std::move(hook);
}

// Builds the service list either wholly from the script or from the defaults, never from a mix.
// Answers scripted with answerProxy play no part here, so a getter and this list can be made to
// disagree on purpose.
Sender::ServiceDict SenderMain::services(const Ice::Current& c) const
{
    std::map<std::string, std::string> texts;
    bool custom = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        custom = m_customServices;
        texts = m_services;
    }
    if (!custom) {
        for (const char* name : {kDisplay, kCodec, kLens, kStreamControl, kDeviceFactory}) {
            texts[name] = std::string(name) + ":" + endpointFor(c);
        }
    }
    Sender::ServiceDict services;
    for (const auto& entry : texts) {
        // Empty text keeps the key with a null proxy: setServices({{"LensIntf", ""}}) lists the
        // lens but gives nothing to call.
        services[entry.first] =
            entry.second.empty() ? nullptr : c.adapter->getCommunicator()->stringToProxy(entry.second);
    }
    if (!custom) {
        // Sourced proxies come last, so they replace defaults of the same name and may add further
        // names. A scripted list is left exactly as it was given.
        for (const auto& entry : sourcedServices(c)) {
            services[entry.first] = entry.second;
        }
    }
    return services;
}

std::vector<std::string> SenderMain::texts(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_texts.find(operation);
    return found == m_texts.end() ? std::vector<std::string>() : found->second;
}

std::string SenderMain::arch() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arch;
}

void SenderMain::registered(const std::string& operation, const Ice::Identity& identity, const Ice::Current& c)
{
    Registration registration;
    registration.operation = operation;
    registration.identity = identity;
    registration.connection = c.con;
    if (c.con) {
        // The proxy is bound to the connection the registration arrived on, so calls through it
        // travel back over that connection instead of opening a new one. It stays null when there
        // is no connection, and users of back have to check for that.
        registration.back = Receiver::IReceiverIntfPrx::uncheckedCast(c.con->createProxy(identity));
    }
    std::function<void(const Registration&)> hook;
    std::string cookie;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored before the cookie is sent and the hook runs, so a hook that reads registrations()
        // already finds this one there.
        m_registrations.push_back(registration);
        hook = m_registrationHook;
        cookie = m_reconnectCookie;
    }
    if (!cookie.empty() && registration.back) {
        try {
            // One-way, because this runs inside the receiver's own registration call: waiting for
            // a reply here could block both sides on each other.
            registration.back->ice_oneway()->setReconnectCookie(cookie);
        } catch (const Ice::Exception&) {
            // The receiver went while it registered: nothing to come back to.
        }
    }
    if (hook) {
        hook(registration);
    }
}

void SenderMain::seen(const Ice::Current& c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lists each connection once, in the order of its first recorded call. The handles are
    // counted, so a closed connection stays in the list and can still be inspected.
    if (c.con && std::find(m_connections.begin(), m_connections.end(), c.con) == m_connections.end()) {
        m_connections.push_back(c.con);
    }
}

void SenderMain::storeSyncTimeout(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_syncTimeout = milliseconds;
}

void SenderMain::setImagePrefetch(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imagePrefetch = enabled;
}

bool SenderMain::imagePrefetch() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_imagePrefetch;
}

void SenderMain::setSupportedCodecs(std::vector<int> codecs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_supportedCodecs = std::move(codecs);
}

std::vector<int> SenderMain::supportedCodecs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_supportedCodecs;
}

void SenderMain::onImageRequest(std::function<void(bool)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imageRequestHook = std::move(hook);
}

std::vector<bool> SenderMain::imageRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_imageRequests;
}

std::vector<int> SenderMain::codecsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codecsSet;
}

// Records the request first, so the hook already sees it in imageRequests(), then calls a copy of
// the hook outside the lock. A hook replaced in the meantime takes effect from the next request.
void SenderMain::imageRequested(bool full)
{
    std::function<void(bool)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_imageRequests.push_back(full);
        hook = m_imageRequestHook;
    }
    if (hook) {
        hook(full);
    }
}

void SenderMain::codecSet(int codec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codecsSet.push_back(codec);
}

// The full history in arrival order, repeats included: setting 80, 80 and 60 gives {80, 80, 60}.
// The histories of codecs and quality boosts work the same way.
std::vector<int> SenderMain::qualityFactorsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_qualityFactorsSet;
}

std::vector<bool> SenderMain::qualityBoostsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_qualityBoostsSet;
}

void SenderMain::qualityFactorSet(int quality)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_qualityFactorsSet.push_back(quality);
}

void SenderMain::qualityBoostSet(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_qualityBoostsSet.push_back(enabled);
}

} // namespace SenderSimulator
