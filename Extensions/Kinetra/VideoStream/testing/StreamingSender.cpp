/*
 * Plays a sender that streams small made-up pictures over loopback to a receiver communicator in
 * the same process, and records what a client reports. A receiver lists the sources, gets a
 * pipeline from a source and registers an observer there; the observer is told that the stream has
 * started, and each frame request then sends one picture to the pipeline's observers. Servants and
 * test methods share one state object, whose mutex guards the source and pipeline maps and a gate
 * that can hold configuration calls. Test methods change that state and tell the registered
 * observers. Remote calls to observers are made with the mutex released.
 */
#include "StreamingSender.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <condition_variable>
#include <thread>

namespace VideoStreamTesting {

ClientConnection::ClientConnection() : props(std::make_shared<Utilities::PropertiesSystem>("Telvane"))
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"MaxImageUpdateRequests", "2"},
        {"ImageCodec.Quality", "65"},
        {"ImageCodec.IsH264Enabled", "1"},
        {"Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW"},
        {"Legacy.Video.OverrideInstalled", "0"},
        {"Experience.Mode", "FixedImageQuality"},
        {"Experience.MinImageQuality", "20"},
        {"Experience.MinUpdateRate", "30"},
    };
    // Values are added as text, flags and numbers included, and all at the DEFAULT level.
    for (const auto& row : rows) {
        PropertyInfo info;
        info.name = row.first;
        info.value = row.second;
        props->addProperty(info, Utilities::IProperty::DEFAULT);
    }
}

void ClientConnection::reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                                   const std::string& message)
{
    // Reports may come from other threads than the test's, so both lists are written and read
    // under this mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_issues.push_back({static_cast<int>(recommendation), reporter, message});
}

void ClientConnection::reportRefusedDisplay(const DisplayRefusal& refusal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals.push_back(refusal);
}

std::vector<DisplayRefusal> ClientConnection::refusals() const
{
    // Returns a copy, so the caller can walk it while further refusals come in.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusals;
}

std::vector<Issue> ClientConnection::issues() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_issues;
}

bool ClientConnection::reported(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& issue : m_issues) {
        // A part of the message is enough, and the reporter is not searched. An empty text matches
        // as soon as there is one issue.
        if (issue.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Kept alive by shared pointers from the sender and several of its servants. The mutex covers the
// maps and the gate; the observer lists lock themselves. The two list pointers set here are never
// replaced, so they are read without the mutex.
struct StreamingSender::State {
    std::mutex mutex;
    std::map<std::string, Source> sources;
    std::shared_ptr<ObserverList<VideoStream::VideoStreamControllerObserverPrx>> controllerObservers =
        std::make_shared<ObserverList<VideoStream::VideoStreamControllerObserverPrx>>();
    std::shared_ptr<ObserverList<VideoStream::CursorSourceObserverPrx>> cursorObservers =
        std::make_shared<ObserverList<VideoStream::CursorSourceObserverPrx>>();
    // Keyed by source key. An entry outlives the source's withdrawal, which is how announce tells
    // a returning source from a new one.
    std::map<std::string, std::shared_ptr<ObserverList<VideoStream::VideoStreamSourceObserverPrx>>> sourceObservers;
    // Keyed by the pipeline's identity text, not by its bare name, so "Main" of two sources stays
    // apart.
    std::map<std::string, std::shared_ptr<ObserverList<VideoStream::EncodePipelineObserverPrx>>> pipelineObservers;
    // The gate of getConfigurations (under mutex).
    std::condition_variable gateChanged;
    // While true, getConfigurations calls wait instead of answering.
    bool holdConfigurations = false;
    // Calls waiting at the gate right now, not a total: each one takes itself off again when it is
    // let through.
    int heldCalls = 0;
};

namespace {

using State = StreamingSender::State;

std::string pipelineIdentity(const std::string& key, const std::string& name)
{
    // Key "0" and name "Main" give "pipeline-0-Main". The text is the servant's identity, the key
    // of its observer list and the start of its log entries, so all users have to build it here.
    return "pipeline-" + key + "-" + name;
}

// Starts the stream on every observer as it registers.
class StreamObservers : public ObserverList<VideoStream::EncodePipelineObserverPrx> {
public:
    explicit StreamObservers(std::string key) : m_key(std::move(key)) {}
    void onObserverAdded(VideoStream::EncodePipelineObserverPrx observer) override
    {
        // Registered first, so an observer that reacts to the start by asking for a frame is
        // already on the list that frames go to. The base has released its lock when the callback
        // goes out.
        ObserverList::onObserverAdded(observer);
        observer->onStreamStarted(StreamingSender::streamOf(m_key));
    }

private:
    std::string m_key;
};

class Controller
    : public IObservable<VideoStream::VideoStreamController, VideoStream::VideoStreamControllerObserverPrx> {
public:
    // The state is needed only to hand its controller list to the base, where announce and
    // withdraw find the observers again.
    Controller(StreamingSender& sender, std::shared_ptr<State> state, Ice::ObjectAdapterPtr adapter)
        : IObservable(state->controllerObservers), m_sender(sender), m_adapter(std::move(adapter))
    {
    }
    VideoStream::SourceUpdateMap getVideoSources(const Ice::Current&) override
    {
        m_sender.log.add("controller.getVideoSources");
        return m_sender.sources();
    }
    VideoStream::SourceUpdate getVideoSource(const std::string& name, const Ice::Current&) override
    {
        // A source that was never announced or has been withdrawn makes at() throw, and the caller
        // sees an Ice unknown exception.
        return m_sender.sources().at(name);
    }
    VideoStream::CursorSourcePrx getCursorSource(const Ice::Current&) override
    {
        m_sender.log.add("controller.getCursorSource");
        // The cursor servant exists either way; this flag only decides whether it is offered. A
        // null proxy is a valid answer on the wire.
        if (!m_sender.hasCursor) {
            return nullptr;
        }
        return VideoStream::CursorSourcePrx::uncheckedCast(m_adapter->createProxy(Ice::stringToIdentity("cursor")));
    }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override { return {}; }

private:
    StreamingSender& m_sender;
    Ice::ObjectAdapterPtr m_adapter;
};

class Pipeline : public IObservable<VideoStream::EncodePipeline, VideoStream::EncodePipelineObserverPrx> {
public:
    // The list is used twice: the base is initialised first and gets a copy of the pointer, then
    // the member takes it over by move. Moving it into the base would leave the member null.
    Pipeline(StreamingSender& sender, std::shared_ptr<ObserverList<VideoStream::EncodePipelineObserverPrx>> observers,
             std::string identity, Ice::ObjectAdapterPtr adapter)
        : IObservable(observers), m_sender(sender), m_observers(std::move(observers)), m_identity(std::move(identity)),
          m_adapter(std::move(adapter))
    {
    }
    void requestNextFrame(bool fullUpdate, Ice::Short latency, const Ice::Current&) override
    {
        // A full request with latency 12 on the first source reads
        // "pipeline-0-Main.requestNextFrame(full, 12)".
        m_sender.log.add(m_identity + ".requestNextFrame(" + (fullUpdate ? "full, " : "") + std::to_string(latency) +
                         ")");
        const int delay = m_sender.roundTripMs;
        if (delay > 0) {
            // Sleeps on the dispatch thread, so a request occupies one thread of the sender's pool
            // for the whole delay.
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        // Built once, on the first request, and then shared by all pipelines. It holds 16 * 16 * 4
        // = 1024 bytes, the size of the picture that streamOf announces.
        static const std::vector<Ice::Byte> picture = [] {
            std::vector<Ice::Byte> bytes(16 * 16 * 4);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // A repeating pattern: the cast keeps the low 8 bits, so byte 37 is 259 - 256 = 3.
                bytes[i] = static_cast<Ice::Byte>(i * 7);
            }
            return bytes;
        }();
        const std::vector<Ice::Byte> header(20, 0);
        // observers() returns a copy, so no lock is held during the remote calls and an observer
        // may register meanwhile.
        for (const auto& observer : m_observers->observers()) {
            observer->onStreamUpdated(static_cast<Ice::Byte>(m_sender.frameCodec.load()),
                                      LegacyProtocol::WireByteView(header), LegacyProtocol::WireByteView(picture));
        }
        // Counts answered requests, not deliveries: one request with two observers adds 1, and so
        // does one with none. If a send throws, the request is not counted.
        ++m_sender.framesSent;
    }
    void pause(const Ice::Current&) override {}
    void resume(const Ice::Current&) override {}
    VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override
    {
        // All pipelines offer the same experience servant, so its log entries do not say which
        // pipeline they came through.
        return {{"ExperienceControl", m_adapter->createProxy(Ice::stringToIdentity("experience"))}};
    }

private:
    StreamingSender& m_sender;
    std::shared_ptr<ObserverList<VideoStream::EncodePipelineObserverPrx>> m_observers;
    std::string m_identity;
    Ice::ObjectAdapterPtr m_adapter;
};

// Serves the pipeline of that name for the source, made on first use.
VideoStream::PipelineConfiguration servePipeline(StreamingSender& sender, State& state,
                                                 const Ice::ObjectAdapterPtr& adapter, const std::string& key,
                                                 const std::string& name)
{
    const std::string identity = pipelineIdentity(key, name);
    {
        // The look-up and the registration share one lock. Otherwise two threads asking for the
        // same new pipeline could both add it, and Ice refuses a second servant under one
        // identity. The mutex is not recursive, so callers must not hold it.
        std::lock_guard<std::mutex> lock(state.mutex);
        // A first look-up creates an empty pointer, which marks the pipeline as not served yet.
        auto& observers = state.pipelineObservers[identity];
        if (!observers) {
            observers = std::make_shared<StreamObservers>(key);
            adapter->add(new Pipeline(sender, observers, identity, adapter), Ice::stringToIdentity(identity));
        }
    }
    VideoStream::PipelineConfiguration configuration;
    configuration.pipeline = adapter->createProxy(Ice::stringToIdentity(identity));
    // The stream depends on the source key alone, so all pipelines of one source announce the same
    // stream.
    configuration.info = StreamingSender::streamOf(key);
    return configuration;
}

class SourceServant : public IObservable<VideoStream::VideoStreamSource, VideoStream::VideoStreamSourceObserverPrx> {
public:
    SourceServant(StreamingSender& sender, std::shared_ptr<State> state, Ice::ObjectAdapterPtr adapter, std::string key,
                  bool control, std::shared_ptr<ObserverList<VideoStream::VideoStreamSourceObserverPrx>> observers)
        : IObservable(std::move(observers)), m_sender(sender), m_state(std::move(state)), m_adapter(std::move(adapter)),
          m_key(std::move(key)), m_control(control)
    {
    }
    VideoStream::PipelineConfigurationMap getConfigurations(const Ice::Current&) override
    {
        // Logged before the gate, so a test sees the call even while it is held.
        m_sender.log.add("source-" + m_key + ".getConfigurations");
        {
            std::unique_lock<std::mutex> lock(m_state->mutex);
            if (m_state->holdConfigurations) {
                // Tells waitForHeldConfigurations that a call has arrived. The wait below releases
                // the mutex, so the rest of the sender goes on working meanwhile.
                ++m_state->heldCalls;
                m_state->gateChanged.notify_all();
                // The condition variable also signals arriving calls, so a wake-up alone does not
                // mean that the gate is open; the flag is checked again each time.
                m_state->gateChanged.wait(lock, [this] { return !m_state->holdConfigurations; });
                --m_state->heldCalls;
            }
        }
        // Reached with the mutex released, as servePipeline locks it again. With the list switched
        // off no pipeline is made here, though getConfiguration and createEncodePipeline still
        // make one.
        if (!m_sender.listPipelines) {
            return {};
        }
        return {{"Main", servePipeline(m_sender, *m_state, m_adapter, m_key, "Main")}};
    }
    VideoStream::PipelineConfiguration getConfiguration(const std::string& name, const Ice::Current&) override
    {
        // Creates the pipeline if the name is new, so asking for an unknown one does not fail.
        // This call passes neither the log nor the gate.
        return servePipeline(m_sender, *m_state, m_adapter, m_key, name);
    }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override
    {
        if (!m_control) {
            return {};
        }
        return {{"PipelineControl", m_adapter->createProxy(Ice::stringToIdentity("control-" + m_key))}};
    }

private:
    StreamingSender& m_sender;
    std::shared_ptr<State> m_state;
    Ice::ObjectAdapterPtr m_adapter;
    std::string m_key;
    bool m_control;
};

class Control : public VideoStream::PipelineControl {
public:
    Control(StreamingSender& sender, std::shared_ptr<State> state, Ice::ObjectAdapterPtr adapter, std::string key)
        : m_sender(sender), m_state(std::move(state)), m_adapter(std::move(adapter)), m_key(std::move(key))
    {
    }
    VideoStream::PipelineConfiguration createEncodePipeline(const std::string& name,
                                                            const VideoStream::EncodeConfigurationSeq& wishes,
                                                            const Ice::Current&) override
    {
        // Only the number of wishes is kept, as in "control-0.createEncodePipeline(Main, 2
        // wishes)". They do not influence the stream that is returned.
        m_sender.log.add("control-" + m_key + ".createEncodePipeline(" + name + ", " + std::to_string(wishes.size()) +
                         " wishes)");
        return servePipeline(m_sender, *m_state, m_adapter, m_key, name);
    }
    void removeEncodePipeline(const std::string&, const Ice::Current&) override {}

private:
    StreamingSender& m_sender;
    std::shared_ptr<State> m_state;
    Ice::ObjectAdapterPtr m_adapter;
    std::string m_key;
};

class Experience : public IObservable<VideoStream::ExperienceControl, VideoStream::ExperienceObserverPrx> {
public:
    explicit Experience(StreamingSender& sender)
        : IObservable(std::make_shared<ObserverList<VideoStream::ExperienceObserverPrx>>()), m_sender(sender)
    {
    }
    void activateAutomation(bool, const Ice::Current&) override { m_sender.log.add("experience.activateAutomation"); }
    void updateExperience(const VideoStream::ExperienceConfiguration&, const Ice::Current&) override
    {
        m_sender.log.add("experience.updateExperience");
    }
    void updateQuality(Ice::Int quality, const Ice::Current&) override
    {
        m_sender.log.add("experience.updateQuality(" + std::to_string(quality) + ")");
    }
    void updateDesiredRate(Ice::Int, const Ice::Current&) override { m_sender.log.add("experience.updateDesiredRate"); }

private:
    StreamingSender& m_sender;
};

class Cursor : public IObservable<VideoStream::CursorSource, VideoStream::CursorSourceObserverPrx> {
public:
    // Shares the state's list, through which sendCursorShape and sendCursorPosition reach the
    // observers.
    explicit Cursor(std::shared_ptr<State> state) : IObservable(state->cursorObservers) {}
    void enableCodecs(const VideoStream::CodecIdSeq&, const Ice::Current&) override {}
};

Ice::CommunicatorPtr makeCommunicator(bool receiver)
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Warn.Dispatch", "0");
    init.properties->setProperty("Ice.Warn.Connections", "0");
    init.properties->setProperty("Ice.Override.ConnectTimeout", "1000");
    // Both pools get the same settings because callbacks over a connection that the receiver
    // opened run in its client pool, while requests to the sender's adapter run in the server
    // pool.
    for (const char* pool : {"Client", "Server"}) {
        const std::string prefix = std::string("Ice.ThreadPool.") + pool + ".";
        if (receiver) {
            // As the receiver program sets its pools: one connection's messages in order.
            init.properties->setProperty(prefix + "Size", "4");
            init.properties->setProperty(prefix + "SizeMax", "4");
            // Without this the four threads could dispatch messages of one connection side by
            // side, and a frame could overtake the start of its stream.
            init.properties->setProperty(prefix + "Serialize", "1");
        } else {
            // Frame requests wait out the injected round trip side by side.
            init.properties->setProperty(prefix + "Size", "16");
            // Equal to the initial size, so the pool is fixed at 16 threads and at most that many
            // requests wait at once.
            init.properties->setProperty(prefix + "SizeMax", "16");
        }
    }
    return Ice::initialize(init);
}

} // namespace

StreamingSender::StreamingSender(std::vector<Source> sources, bool cursor)
    : hasCursor(cursor), m_state(std::make_shared<State>()), m_sender(makeCommunicator(false)),
      m_receiver(makeCommunicator(true))
{
    m_senderAdapter = m_sender->createObjectAdapterWithEndpoints("Sender", "tcp -h 127.0.0.1 -p 0");
    m_senderAdapter->add(new Controller(*this, m_state, m_senderAdapter), Ice::stringToIdentity("controller"));
    m_senderAdapter->add(new Experience(*this), Ice::stringToIdentity("experience"));
    m_senderAdapter->add(new Cursor(m_state), Ice::stringToIdentity("cursor"));
    // All sources are entered before the first one is announced, so the lists that announce builds
    // are complete from the start.
    for (const auto& source : sources) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->sources[source.key] = source;
    }
    // Nobody can have registered yet, so this only adds the servants; the notifications inside
    // find no observers.
    for (const auto& source : sources) {
        announce(source);
    }
    // Activated last on the sender's side, so no request arrives before its servants are in place.
    m_senderAdapter->activate();

    // Has no endpoints: the sender's callbacks have to come back over the receiver's own
    // connection.
    m_receiverAdapter = m_receiver->createObjectAdapter("");
    // Going through the text form gives a proxy of the receiver's communicator, so calls made with
    // it leave over the network instead of staying in the sender.
    const Ice::ObjectPrx controller = m_receiver->stringToProxy(
        m_sender->proxyToString(m_senderAdapter->createProxy(Ice::stringToIdentity("controller"))));
    m_network = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::tcp, m_receiverAdapter}},
                                             NetworkMode::tcp, 5000, std::map<std::string, Ice::ObjectPrx>());
    m_network->registerRemoteService("VideoStreamService", controller);
}

StreamingSender::~StreamingSender()
{
    // Has to come first: destroying the sender waits for running dispatches, and a call still held
    // at the gate would never end.
    releaseConfigurations();
    // Drops the sender's hold on the network object before the communicator behind its adapter is
    // destroyed.
    m_network.reset();
    m_receiver->destroy();
    m_sender->destroy();
}

VideoStream::StreamInfo StreamingSender::streamOf(const std::string& key)
{
    VideoStream::StreamInfo info;
    // The key has to start with a decimal number, or std::stoi throws. The id keeps the low 8
    // bits: "256" would become 0.
    info.source.id = static_cast<Ice::Byte>(std::stoi(key));
    info.source.name = "Display " + key;
    info.source.geometry = VideoStream::Geo{VideoStream::Point(0, 0), VideoStream::Size(16, 16)};
    info.size = VideoStream::Size(16, 16);
    info.configuration.codecs = {VideoStream::CodecData(5, "H264", 2, 0, false)};
    info.configuration.rotated = true;
    return info;
}

VideoStream::SourceUpdateMap StreamingSender::sources() const
{
    VideoStream::SourceUpdateMap map;
    // Locks the mutex itself, so announce and withdraw call it only after leaving their own locked
    // block.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (const auto& entry : m_state->sources) {
        VideoStream::SourceUpdate update;
        update.info = streamOf(entry.first).source;
        // Replaces the position from streamOf, which is 0, 0 for all streams, by one that sets the
        // displays side by side: key "2" starts at x = 32.
        update.info.geometry =
            VideoStream::Geo{VideoStream::Point(16 * std::stoi(entry.first), 0), VideoStream::Size(16, 16)};
        update.source = VideoStream::VideoStreamSourcePrx::uncheckedCast(
            m_senderAdapter->createProxy(Ice::stringToIdentity("source-" + entry.first)));
        map[entry.first] = update;
    }
    return map;
}

void StreamingSender::holdConfigurations()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Affects calls that reach the gate from now on; one that has already passed it carries on.
    m_state->holdConfigurations = true;
}

bool StreamingSender::waitForHeldConfigurations(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // True once at least one call stands at the gate, false if none came within the time-out. A
    // test closes the gate, starts the client, waits here, makes its change and then releases.
    return m_state->gateChanged.wait_for(lock, timeout, [this] { return m_state->heldCalls > 0; });
}

void StreamingSender::releaseConfigurations()
{
    {
        // Changed under the mutex, so a call that has just checked the flag and is about to sleep
        // cannot miss the notification.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->holdConfigurations = false;
    }
    m_state->gateChanged.notify_all();
}

void StreamingSender::announce(const Source& source)
{
    bool serve = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->sources[source.key] = source;
        auto& observers = m_state->sourceObservers[source.key];
        // True only for a key that was never served. A source that comes back after a withdrawal
        // keeps its servant and observers, and with them the pipelineControl choice of its first
        // announcement.
        serve = !observers;
        if (serve) {
            observers = std::make_shared<ObserverList<VideoStream::VideoStreamSourceObserverPrx>>();
        }
    }
    if (serve) {
        m_senderAdapter->add(new SourceServant(*this, m_state, m_senderAdapter, source.key, source.pipelineControl,
                                               m_state->sourceObservers[source.key]),
                             Ice::stringToIdentity("source-" + source.key));
        if (source.pipelineControl) {
            m_senderAdapter->add(new Control(*this, m_state, m_senderAdapter, source.key),
                                 Ice::stringToIdentity("control-" + source.key));
        }
    }
    // Built after the servants are added, so a receiver can call a new source as soon as it hears
    // of it. Observers get the complete list, not the difference.
    const VideoStream::SourceUpdateMap list = sources();
    for (const auto& observer : m_state->controllerObservers->observers()) {
        observer->onSourcesChanged(list);
    }
}

void StreamingSender::withdraw(const std::string& key)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Only the list entry goes. The servant stays registered, so a receiver that still holds
        // its proxy can go on calling it. An unknown key removes nothing, but the list is sent all
        // the same.
        m_state->sources.erase(key);
    }
    const VideoStream::SourceUpdateMap list = sources();
    for (const auto& observer : m_state->controllerObservers->observers()) {
        observer->onSourcesChanged(list);
    }
}

void StreamingSender::destroyPipeline(const std::string& key, const std::string& pipeline)
{
    std::shared_ptr<ObserverList<VideoStream::VideoStreamSourceObserverPrx>> observers;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // The source must have been announced, since its observer list is made there.
        observers = m_state->sourceObservers[key];
    }
    for (const auto& observer : observers->observers()) {
        // Only the message goes out: the pipeline's servant stays and still answers frame
        // requests.
        observer->onEncodePipelineDestroyed(pipeline);
    }
}

void StreamingSender::createPipeline(const std::string& key, const std::string& pipeline)
{
    // Served before the observers hear of it, so the proxy they receive already leads to a
    // servant. It has to run outside the lock below, as it takes the same mutex.
    const VideoStream::PipelineConfiguration configuration =
        servePipeline(*this, *m_state, m_senderAdapter, key, pipeline);
    std::shared_ptr<ObserverList<VideoStream::VideoStreamSourceObserverPrx>> observers;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        observers = m_state->sourceObservers[key];
    }
    for (const auto& observer : observers->observers()) {
        observer->onEncodePipelineCreated(pipeline, configuration);
    }
}

Ice::ObjectPrx StreamingSender::pipelineForReceiver(const std::string& key, const std::string& pipeline)
{
    const VideoStream::PipelineConfiguration configuration =
        servePipeline(*this, *m_state, m_senderAdapter, key, pipeline);
    // Turned into a proxy of the receiver's communicator, so a test can call the pipeline directly
    // and still cross the network. The pipeline is made if it does not exist.
    return m_receiver->stringToProxy(m_sender->proxyToString(configuration.pipeline));
}

void StreamingSender::stopStream(const std::string& key, const std::string& pipeline)
{
    std::shared_ptr<ObserverList<VideoStream::EncodePipelineObserverPrx>> observers;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // An unknown pipeline leaves an empty pointer in the map: the check below skips it, and
        // servePipeline later treats it as not served yet.
        observers = m_state->pipelineObservers[pipelineIdentity(key, pipeline)];
    }
    if (observers) {
        for (const auto& observer : observers->observers()) {
            observer->onStreamStopped(3, "stopped by the test");
        }
    }
}

void StreamingSender::sendCursorShape(const VideoStream::CursorShape& shape, std::vector<Ice::Byte> image,
                                      Ice::Byte maskBits, std::vector<Ice::Byte> mask)
{
    // Goes to the observers registered at this moment; nothing is stored, so one that registers
    // later does not get the shape.
    for (const auto& observer : m_state->cursorObservers->observers()) {
        observer->onCursorShapeUpdated(shape, 32, LegacyProtocol::WireByteView(image), maskBits,
                                       LegacyProtocol::WireByteView(mask));
    }
}

void StreamingSender::sendCursorPosition(int x, int y)
{
    // Like the shape, the position is not kept, so a test has to wait for the cursor observer to
    // register before sending it.
    for (const auto& observer : m_state->cursorObservers->observers()) {
        observer->onCursorPositionUpdate(x, y);
    }
}

} // namespace VideoStreamTesting
