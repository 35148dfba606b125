/*
 * Runs a sender's Ice objects in one communicator and reaches them from a second one in the same
 * process, so a test's calls cross a real loopback connection. The servants write the operations
 * they receive to one shared call log and answer from the tree's members or with fixed values.
 * Proxies inside those answers name a listening socket that no servant sits behind, so a receiver
 * reaches the objects only by putting such a proxy on the session connection. A test opens that
 * connection, makes its calls, then checks the log and whether the decoy was dialled.
 */
#include "SenderTree.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace VideoStreamTesting {

void CallLog::add(const std::string& call)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    // Notified after the lock is gone, so a woken waiter does not run straight into a held mutex.
    // All waiters wake because each may be looking for a different call.
    m_changed.notify_all();
}

std::vector<std::string> CallLog::calls() const
{
    // Hands out a copy, so a test can walk it while dispatch threads keep adding.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bool CallLog::holds(const std::string& call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& made : m_calls) {
        // The whole text has to match, arguments included: "experience.updateQuality(65)" is not
        // found by "experience.updateQuality".
        if (made == call) {
            return true;
        }
    }
    return false;
}

bool CallLog::waitFor(const std::string& call, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs before the first sleep, so a call logged earlier returns at once. Entries
    // are not used up: waiting twice for the same text succeeds twice on one call.
    return m_changed.wait_for(lock, timeout, [&] {
        for (const auto& made : m_calls) {
            if (made == call) {
                return true;
            }
        }
        return false;
    });
}

namespace {

// Calls are logged only when they arrived over a connection: nothing here is served in-process.
std::string tagged(const std::string& call, const Ice::Current& current)
{
    // A call without a connection is logged with a suffix, so a search for "pipeline.pause" does
    // not match "pipeline.pause (no connection)" and the test notices.
    return current.con ? call : call + " (no connection)";
}

class Controller
    : public IObservable<VideoStream::VideoStreamController, VideoStream::VideoStreamControllerObserverPrx> {
public:
    // The base gets the tree's own list, so a test can read from the tree which observers are
    // registered. The servant keeps a plain reference to the tree, which therefore has to outlive
    // it.
    Controller(SenderTree& tree) : IObservable(tree.controllerObservers), m_tree(tree) {}
    VideoStream::SourceUpdateMap getVideoSources(const Ice::Current& current) override
    {
        m_tree.log.add(tagged("controller.getVideoSources", current));
        return m_tree.sources();
    }
    VideoStream::SourceUpdate getVideoSource(const std::string& name, const Ice::Current& current) override
    {
        m_tree.log.add(tagged("controller.getVideoSource", current));
        // An unknown name makes at() throw std::out_of_range, which Ice passes to the caller as an
        // unknown exception.
        return m_tree.sources().at(name);
    }
    VideoStream::CursorSourcePrx getCursorSource(const Ice::Current& current) override
    {
        m_tree.log.add(tagged("controller.getCursorSource", current));
        // Unchecked, because a checked cast would ask the remote object for its type and so dial
        // the decoy from within the sender.
        return VideoStream::CursorSourcePrx::uncheckedCast(m_tree.offered("cursor"));
    }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current& current) override
    {
        m_tree.log.add(tagged("controller.getInterfaces", current));
        return m_tree.controllerInterfaces;
    }

private:
    SenderTree& m_tree;
};

class Source : public IObservable<VideoStream::VideoStreamSource, VideoStream::VideoStreamSourceObserverPrx> {
public:
    // One instance answers for both source identities, so the log entries and the observer list do
    // not tell the two sources apart.
    Source(SenderTree& tree) : IObservable(tree.sourceObservers), m_tree(tree) {}
    VideoStream::PipelineConfigurationMap getConfigurations(const Ice::Current& current) override
    {
        m_tree.log.add(tagged("source.getConfigurations", current));
        return {{"Default", m_tree.pipelineConfiguration()}};
    }
    VideoStream::PipelineConfiguration getConfiguration(const std::string&, const Ice::Current& current) override
    {
        m_tree.log.add(tagged("source.getConfiguration", current));
        // The name is ignored: whichever is asked for, the same pipeline comes back.
        return m_tree.pipelineConfiguration();
    }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current& current) override
    {
        m_tree.log.add(tagged("source.getInterfaces", current));
        // No servant is registered under "unknown", so a receiver that calls this interface gets
        // an error instead of an answer.
        return {{"PipelineControl", m_tree.offered("control")}, {"Unknown", m_tree.offered("unknown")}};
    }

private:
    SenderTree& m_tree;
};

class Pipeline : public IObservable<VideoStream::EncodePipeline, VideoStream::EncodePipelineObserverPrx> {
public:
    Pipeline(SenderTree& tree) : IObservable(tree.pipelineObservers), m_tree(tree) {}
    void requestNextFrame(bool fullUpdate, Ice::Short, const Ice::Current& current) override
    {
        // Only the full flag reaches the log; the latency is dropped and no frame is sent in
        // reply.
        m_tree.log.add(tagged(fullUpdate ? "pipeline.requestNextFrame(full)" : "pipeline.requestNextFrame", current));
    }
    void pause(const Ice::Current& current) override { m_tree.log.add(tagged("pipeline.pause", current)); }
    void resume(const Ice::Current& current) override { m_tree.log.add(tagged("pipeline.resume", current)); }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current& current) override
    {
        m_tree.log.add(tagged("pipeline.getInterfaces", current));
        return {{"ExperienceControl", m_tree.offered("experience")}, {"Unknown", m_tree.offered("unknown")}};
    }

private:
    SenderTree& m_tree;
};

class Control : public VideoStream::PipelineControl {
public:
    Control(SenderTree& tree) : m_tree(tree) {}
    VideoStream::PipelineConfiguration createEncodePipeline(const std::string& name,
                                                            const VideoStream::EncodeConfigurationSeq& configurations,
                                                            const Ice::Current& current) override
    {
        // Stored before the log entry is made: a test that waits for the entry then finds the
        // wishes, since the log's mutex orders the two threads. The vector has no lock of its own.
        m_tree.lastWishes.assign(configurations.begin(), configurations.end());
        m_tree.log.add(tagged("control.createEncodePipeline(" + name + ")", current));
        return m_tree.pipelineConfiguration();
    }
    void removeEncodePipeline(const std::string& name, const Ice::Current& current) override
    {
        m_tree.log.add(tagged("control.removeEncodePipeline(" + name + ")", current));
    }

private:
    SenderTree& m_tree;
};

class Experience : public IObservable<VideoStream::ExperienceControl, VideoStream::ExperienceObserverPrx> {
public:
    Experience(SenderTree& tree) : IObservable(tree.experienceObservers), m_tree(tree) {}
    void activateAutomation(bool, const Ice::Current& current) override
    {
        m_tree.log.add(tagged("experience.activateAutomation", current));
    }
    void updateExperience(const VideoStream::ExperienceConfiguration&, const Ice::Current& current) override
    {
        m_tree.log.add(tagged("experience.updateExperience", current));
    }
    void updateQuality(Ice::Int quality, const Ice::Current& current) override
    {
        // The value is part of the entry, as in "experience.updateQuality(65)"; the other
        // operations here log their name alone.
        m_tree.log.add(tagged("experience.updateQuality(" + std::to_string(quality) + ")", current));
    }
    void updateDesiredRate(Ice::Int, const Ice::Current& current) override
    {
        m_tree.log.add(tagged("experience.updateDesiredRate", current));
    }

private:
    SenderTree& m_tree;
};

class Cursor : public IObservable<VideoStream::CursorSource, VideoStream::CursorSourceObserverPrx> {
public:
    Cursor(SenderTree& tree) : IObservable(tree.cursorObservers), m_tree(tree) {}
    void enableCodecs(const VideoStream::CodecIdSeq& codecs, const Ice::Current& current) override
    {
        // Logs how many ids came, not which: three ids give "cursor.enableCodecs(3)".
        m_tree.log.add(tagged("cursor.enableCodecs(" + std::to_string(codecs.size()) + ")", current));
    }

private:
    SenderTree& m_tree;
};

Ice::CommunicatorPtr makeCommunicator()
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    // Keeps Ice from printing a warning when a dispatch ends in an unexpected exception, such as
    // the one for an unknown source name.
    init.properties->setProperty("Ice.Warn.Dispatch", "0");
    init.properties->setProperty("Ice.Warn.Connections", "0");
    // Should anything dial the decoy, the call fails quickly instead of hanging the test.
    init.properties->setProperty("Ice.Override.ConnectTimeout", "1000");
    init.properties->setProperty("Ice.Override.Timeout", "5000");
    return Ice::initialize(init);
}

} // namespace

// The order of the steps counts: the decoy's port has to be known before offered() builds a proxy
// from it, and the servants are added before the adapter is activated, so no request meets a
// missing object.
SenderTree::SenderTree()
    : controllerObservers(std::make_shared<ObserverList<VideoStream::VideoStreamControllerObserverPrx>>()),
      sourceObservers(std::make_shared<ObserverList<VideoStream::VideoStreamSourceObserverPrx>>()),
      pipelineObservers(std::make_shared<ObserverList<VideoStream::EncodePipelineObserverPrx>>()),
      cursorObservers(std::make_shared<ObserverList<VideoStream::CursorSourceObserverPrx>>()),
      experienceObservers(std::make_shared<ObserverList<VideoStream::ExperienceObserverPrx>>()),
      m_sender(makeCommunicator()), m_receiver(makeCommunicator())
{
    // Non-blocking, so that looking for a pending connection later returns at once when there is
    // none.
    m_decoy = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left at zero, so bind picks a free one and getsockname reads it back. The chain
    // stops at the first step that fails.
    if (m_decoy < 0 || ::bind(m_decoy, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_decoy, 8) != 0 || ::getsockname(m_decoy, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot open the decoy socket");
    }
    m_decoyPort = ntohs(address.sin_port);

    m_senderAdapter = m_sender->createObjectAdapterWithEndpoints("Sender", "tcp -h 127.0.0.1 -p 0");
    m_senderAdapter->add(new Controller(*this), Ice::stringToIdentity("controller"));
    // Held in a variable because the same servant is added twice, under two identities.
    Ice::ObjectPtr source = new Source(*this);
    m_senderAdapter->add(source, Ice::stringToIdentity("source-0"));
    m_senderAdapter->add(source, Ice::stringToIdentity("source-1"));
    m_senderAdapter->add(new Pipeline(*this), Ice::stringToIdentity("pipeline"));
    m_senderAdapter->add(new Control(*this), Ice::stringToIdentity("control"));
    m_senderAdapter->add(new Experience(*this), Ice::stringToIdentity("experience"));
    m_senderAdapter->add(new Cursor(*this), Ice::stringToIdentity("cursor"));
    m_senderAdapter->activate();

    // Without endpoints the receiver listens nowhere: callbacks can arrive only over a connection
    // this adapter is attached to.
    m_receiverAdapter = m_receiver->createObjectAdapter("");

    for (const char* key : {"0", "1"}) {
        VideoStream::SourceUpdate update;
        // Turns the digit into its number, "1" into 1; this works for one-character keys only.
        update.info.id = static_cast<Ice::Byte>(key[0] - '0');
        update.info.name = std::string("Display ") + key;
        update.source = VideoStream::VideoStreamSourcePrx::uncheckedCast(offered(std::string("source-") + key));
        offeredSources[key] = update;
    }
}

SenderTree::~SenderTree()
{
    // Destroying a communicator waits for its running dispatches, so once both calls are done no
    // servant uses the tree's members, which are destroyed afterwards.
    m_receiver->destroy();
    m_sender->destroy();
    ::close(m_decoy);
}

VideoStream::VideoStreamControllerPrx SenderTree::controller() const
{
    const Ice::ObjectPrx real = m_senderAdapter->createProxy(Ice::stringToIdentity("controller"));
    // Passing the proxy through its text form ties it to the receiver's communicator. The sender's
    // own proxy could be served in-process, without a connection.
    return VideoStream::VideoStreamControllerPrx::uncheckedCast(
        m_receiver->stringToProxy(m_sender->proxyToString(real)));
}

Ice::ConnectionPtr SenderTree::sessionConnection() const
{
    const Ice::ConnectionPtr connection = controller()->ice_getConnection();
    // Lets the sender's callbacks on this connection find the servants added by serveOnReceiver.
    connection->setAdapter(m_receiverAdapter);
    return connection;
}

Ice::ObjectPrx SenderTree::offered(const std::string& name) const
{
    return m_sender->stringToProxy(name + ":tcp -h 127.0.0.1 -p " + std::to_string(m_decoyPort));
}

bool SenderTree::decoyWasDialled() const
{
    // Takes a pending connection off the queue, so one dial is reported by one call.
    const int accepted = ::accept4(m_decoy, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted >= 0) {
        ::close(accepted);
        return true;
    }
    // An empty queue means nobody dialled. Other errors count as a dial, so a broken socket cannot
    // make a test pass.
    return errno != EAGAIN && errno != EWOULDBLOCK;
}

Ice::Identity SenderTree::serveOnReceiver(const Ice::ObjectPtr& servant, const std::string& name) const
{
    const Ice::Identity identity = Ice::stringToIdentity(name);
    // Ice throws if the name is already in use on this adapter, so each servant needs its own.
    m_receiverAdapter->add(servant, identity);
    return identity;
}

VideoStream::PipelineConfiguration SenderTree::pipelineConfiguration() const
{
    VideoStream::PipelineConfiguration configuration;
    configuration.pipeline = offered("pipeline");
    configuration.info.size = VideoStream::Size(1920, 1080);
    configuration.info.configuration.codecs = {VideoStream::CodecData(5, "H264", 2, 0, false)};
    return configuration;
}

VideoStream::SourceUpdateMap SenderTree::sources() const
{
    // Copies without a lock, so a test should change offeredSources before the receiver starts
    // asking.
    return VideoStream::SourceUpdateMap(offeredSources.begin(), offeredSources.end());
}

} // namespace VideoStreamTesting
