/*
 * Sets up, pauses and tears down the sender's H.264 video, cursor and notification streams for one
 * connection. Connecting checks permission and capabilities, has the sender create the streams,
 * registers the local receivers, attaches our adapter to the sender's media source and only then
 * starts the streams; each step relies on what the ones before it stored. The signalling-plane
 * proxies are shared with the status callback, so that callback and the teardown copy them under a
 * mutex and make the remote calls after releasing it. A failed set-up is not unwound on the spot:
 * disconnecting, which the destructor also does, clears whatever was reached.
 */
#include "MediaStreamClientProtocol.h"

#include "ClientPipelineManager.h"
#include "CursorMediaPlaneRouter.h"
#include "MediaStreamVideoControl.h"
#include "NotificationServant.h"
#include "VideoServant.h"

#include "Properties/IProperties.h"
#include "Properties/TPropertyChangeTracker.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/ValueTracker.h"

#include <IMediaSource.h>

#include <Ice/Ice.h>

#include <cctype>

namespace KinetraMediaStream {

namespace {

const int kTrackerWindow = 30;
// These values index m_trackers, which the constructor fills in the order of kTrackerNames, so
// both lists must keep the same order and length.
enum Tracker : unsigned long {
    ConnectionTime,
    QueryCapabilities,
    VideoStreamCreation,
    CursorStreamCreation,
    NotificationStreamCreation
};
const char* const kTrackerNames[] = {"ConnectionTime", "QueryCapabilities", "VideoStreamCreation",
                                     "CursorStreamCreation", "NotificationStreamCreation"};

// A host goes into an endpoint as one token: a name or a numeric address, nothing that the
// endpoint parser could read as another option.
bool isPlainHost(const std::string& host)
{
    // A leading '-' would look like an endpoint option, and an empty host would leave -h without a
    // value.
    if (host.empty() || host.front() == '-')
        return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // above 127 may have. ':' and '%' let numeric IPv6 forms with a zone through, while spaces and
    // quotes are refused, so the host cannot end the quoted text createStreamProxy puts it in.
    for (const unsigned char c : host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_' && c != '%')
            return false;
    }
    return true;
}

// Used for teardown, where one failed remote call must not keep the later ones from running. Only
// std::exception and its descendants, Ice's errors among them, are swallowed; anything else passes
// on to the caller.
template <typename Call> void ignoringFailure(const char* what, Call call)
{
    try {
        call();
    } catch (const std::exception& error) {
        LOG_DEBUG(what << " failed: " << error.what());
    }
}

} // namespace

// The m_trackers initialiser reads m_holder, not the moved-from parameter, so m_holder must stay
// declared before m_trackers. Without a connection the trackers get null statistics, and connect
// later refuses.
MediaStreamClientProtocol::MediaStreamClientProtocol(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                                     std::shared_ptr<IReceiverSystem> legacySystem)
    : m_holder(std::move(holder)), m_compositor(std::move(compositor)), m_legacySystem(std::move(legacySystem)),
      m_trackers("MediaStreamClientProtocol", m_holder.connection ? m_holder.connection->stats() : nullptr)
{
    for (const char* name : kTrackerNames)
        m_trackers.createTracker<Utilities::ValueTracker>(name, kTrackerWindow);
}

MediaStreamClientProtocol::~MediaStreamClientProtocol()
{
    try {
        disconnect();
    } catch (...) {
        // A destructor cannot report; disconnect logs what it meets.
    }
}

// A missing precondition is thrown to the caller. After that the result tells the cases apart:
// NotSupported when the sender lists no H.264 encoder, ConnectFailed when the set-up threw,
// Connected otherwise.
ClientConnectResult MediaStreamClientProtocol::connect()
{
    const auto properties = m_holder.connection ? m_holder.connection->properties() : nullptr;
    if (!properties)
        throw Utilities::Exception("Connection Properties required to make a MediaStream connection");
    bool allowed = false;
    // The property is a space-separated list and one word has to match exactly: "Other
    // MediaStream" allows the override, "MediaStream2" does not.
    for (const auto& word : Cxx::split(properties->getPropertyValue("Legacy.Video.AllowOverride"), " "))
        allowed = allowed || word == "MediaStream";
    if (!allowed)
        throw Utilities::Exception("Not allowed to override the media stream");

    m_trackers[ConnectionTime]->startTimer();
    const std::shared_ptr<IStreamControlProxy> streamControl =
        m_legacySystem ? m_legacySystem->streamControlProxy() : nullptr;
    if (!streamControl)
        throw Utilities::Exception("MediaStreamClientProtocol::connect - the sender offers no stream control");
    ClientConnectResult result = ClientConnectResult::NotSupported;
    if (isMediaStreamConnectionAvailable(*streamControl)) {
        // The override is marked only after the whole set-up has succeeded, so a failed attempt
        // never sets it here. The catch undoes nothing; streams and services made so far remain
        // until disconnect.
        try {
            result = createMediaStreamConnection(*streamControl);
            properties->setPropertyValue("Legacy.Video.OverrideInstalled", "1", Utilities::IProperty::CODE);
        } catch (const std::exception& error) {
            LOG_INFO(error.what());
            result = ClientConnectResult::ConnectFailed;
        }
    }
    m_trackers[ConnectionTime]->markTime();
    return result;
}

// A plain substring search in the capability text; either H.264 encoder, GPU or CPU, is enough.
// Which one is preferred is told to the sender later, when the video stream is created.
bool MediaStreamClientProtocol::isMediaStreamConnectionAvailable(IStreamControlProxy& streamControl)
{
    m_trackers[QueryCapabilities]->startTimer();
    const std::string capabilities = streamControl.getCapabilities();
    m_trackers[QueryCapabilities]->markTime();
    return Cxx::contains(capabilities, "enctype:H264gpu") || Cxx::contains(capabilities, "enctype:H264cpu");
}

// The order matters. Creating the streams yields the names and planes that registration needs, the
// video service creates the pipeline manager that the cursor service shares, and the local
// services must exist before connectStreams lets the sender push to them. Any step may throw,
// which connect turns into ConnectFailed.
ClientConnectResult MediaStreamClientProtocol::createMediaStreamConnection(IStreamControlProxy& streamControl)
{
    const auto network = std::dynamic_pointer_cast<IceNetwork>(m_holder.connection->network());
    if (!network)
        throw Utilities::Exception("MediaStreamClientProtocol::createMediaStreamConnection - Invalid network supplied");
    const int timeout = retrieveTimeout();
    initializeVideoStream(streamControl, *network, timeout);
    initializeCursorStream(streamControl, *network, timeout);
    initializeNotificationStream(streamControl, *network, timeout);
    registerVideoService(*network);
    registerCursorService();
    registerNotificationService(*network);
    connectStreams(streamControl, *network, timeout);
    startStreams();
    return ClientConnectResult::Connected;
}

// The value ends up as the endpoint's -t option, which Ice reads as milliseconds. The 1000 is used
// only when the connection has no properties at all, not when the property itself is missing.
int MediaStreamClientProtocol::retrieveTimeout() const
{
    const auto properties = m_holder.connection->properties();
    if (!properties)
        return 1000;
    int timeout = 0;
    Cxx::Internal::fromString<int>()(timeout, properties->getPropertyValue("Network.Timeout.Error"));
    return timeout;
}

// False without properties, which initializeVideoStream passes to the sender as preference 0; true
// becomes 1.
bool MediaStreamClientProtocol::getEncodingPreference() const
{
    const auto properties = m_holder.connection->properties();
    bool gpu = false;
    if (properties)
        Cxx::Internal::fromString<bool>()(gpu, properties->getPropertyValue("ImageCodec.UseGPU"));
    return gpu;
}

// Every proxy to the sender's objects is made here, so the host and name checks cover them all. No
// remote call is made to reach the named object; callers find out with a checkedCast whether it
// exists.
Ice::ObjectPrx MediaStreamClientProtocol::createStreamProxy(IStreamControlProxy& streamControl, int timeout,
                                                            const std::string& streamName,
                                                            const IceNetwork& network) const
{
    if (streamName.empty())
        throw Utilities::Exception("MediaStreamClientProtocol::createStreamProxy - the sender named no stream");
    const std::string host = m_holder.connection->host();
    if (!isPlainHost(host))
        throw Utilities::Exception("MediaStreamClientProtocol::createStreamProxy - host '" + host +
                                   "' is not a plain name or address");
    Ice::Identity identity;
    identity.category = streamControl.identity().name;
    identity.name = streamName;
    // Only the endpoint is parsed, from our own connection's parts; the sender's names travel
    // in the identity record and are never read as proxy text.
    const std::string endpoint = network.protocolString() + " -h \"" + host + "\" -p " +
                                 std::to_string(m_holder.connection->port()) + " -t " + std::to_string(timeout);
    // "MediaStreamEndpoint" is only a placeholder identity that ice_identity replaces. With
    // protocol "tcp", host "desk1", port 5000 and time-out 1000 the parsed text is:
    // MediaStreamEndpoint:tcp -h "desk1" -p 5000 -t 1000.
    return network.stringToProxy("MediaStreamEndpoint:" + endpoint)->ice_identity(identity);
}

std::string MediaStreamClientProtocol::createProxyString(IStreamControlProxy& streamControl, int timeout,
                                                         const std::string& streamName, const IceNetwork& network) const
{
    return network.proxyToString(createStreamProxy(streamControl, timeout, streamName, network));
}

// Shared by the three streams: create asks the sender for a stream and returns its name, from
// which the signalling plane is reached. A null plane is stored without complaint;
// registerVideoService refuses it for video, startStreams for the other two. If a call throws, the
// stream's fields stay as they were.
template <typename Proxy, typename Create>
void MediaStreamClientProtocol::initializeStream(MediaStreamProxies<Proxy>& stream, unsigned long tracker,
                                                 Create create, IStreamControlProxy& streamControl,
                                                 const IceNetwork& network, int timeout)
{
    m_trackers[tracker]->startTimer();
    const std::string name = create();
    // A checked cast: an object of another kind at that name gives a null plane.
    const Proxy plane = Proxy::checkedCast(createStreamProxy(streamControl, timeout, name, network));
    {
        // Held for the two assignments only, so a status change on another thread never waits for
        // the blocking calls above.
        std::lock_guard<std::mutex> lock(m_planesMutex);
        stream.signalingPlane = plane;
        stream.streamName = name;
    }
    m_trackers[tracker]->markTime();
}

void MediaStreamClientProtocol::initializeVideoStream(IStreamControlProxy& streamControl, const IceNetwork& network,
                                                      int timeout)
{
    const int preference = getEncodingPreference() ? 1 : 0;
    initializeStream(
        m_videoStream, VideoStreamCreation, [&] { return streamControl.createVideoStream(preference); }, streamControl,
        network, timeout);
    const auto properties = m_holder.connection->properties();
    // The callback captures this, so the registration must not outlive the object. It is kept in
    // m_propertyTrackers, the last member declared and so the first destroyed, while the mutex and
    // planes the callback uses still exist.
    m_propertyTrackers += properties->registerForChanges(
        "Video.Stream.Status",
        std::make_shared<TPropertyChangeTracker<std::string>>(
            [this](const std::string& status) { onStreamStatus(status); }, "VideoStreamTracker"));
}

void MediaStreamClientProtocol::initializeCursorStream(IStreamControlProxy& streamControl, const IceNetwork& network,
                                                       int timeout)
{
    initializeStream(
        m_cursorStream, CursorStreamCreation, [&] { return streamControl.createCursorStream(); }, streamControl,
        network, timeout);
}

void MediaStreamClientProtocol::initializeNotificationStream(IStreamControlProxy& streamControl,
                                                             const IceNetwork& network, int timeout)
{
    initializeStream(
        m_notificationStream, NotificationStreamCreation, [&] { return streamControl.createNotificationStream(); },
        streamControl, network, timeout);
}

// Must run before registerCursorService, whose router shares the pipeline manager made here. The
// plane is checked first because the video control, and through it the manager, is built on it.
void MediaStreamClientProtocol::registerVideoService(IceNetwork& network)
{
    if (!m_videoStream.signalingPlane)
        throw Utilities::Exception("MediaStreamClientProtocol::registerVideoService - the sender's video stream '" +
                                   m_videoStream.streamName + "' is not a video signalling plane");
    auto control = std::make_shared<MediaStreamVideoControl>(m_holder.connection, m_videoStream.signalingPlane);
    m_pipelineManager = std::make_shared<ClientPipelineManager>(m_holder.connection, m_compositor, control);
    const std::string servantName = "VideoServent-" + m_holder.uniqueId;
    Ice::Identity identity;
    // The local object carries the stream's own name with an empty category, unlike the sender's
    // objects, whose category is the stream control's name.
    identity.name = m_videoStream.streamName;
    network.registerLocalService(new VideoServant(m_pipelineManager), servantName, identity);
    // Recorded only once registration has returned. If it throws, the name stays empty and
    // disconnect has nothing to remove.
    m_videoStream.servantName = servantName;
}

// The legacy system supplies this plane, so no servant is registered here; the plane must be
// created under the stream's name before it is fetched. It holds the router weakly, so
// m_cursorRouter is what keeps shapes and positions flowing. The recorded servant name is not
// among those disconnect removes.
void MediaStreamClientProtocol::registerCursorService()
{
    m_legacySystem->createCursorMediaPlane(m_cursorStream.streamName);
    m_cursorRouter = std::make_shared<CursorMediaPlaneRouter>(m_pipelineManager);
    ICursorMediaPlaneService& plane = m_legacySystem->cursorMediaPlane();
    plane.installRouter(m_cursorRouter);
    m_cursorStream.servantName = plane.ident().name;
}

// Unlike the video servant, this one is given the connection holder and has no tie to the pipeline
// manager.
void MediaStreamClientProtocol::registerNotificationService(IceNetwork& network)
{
    const std::string servantName = "NotificationServent-" + m_holder.uniqueId;
    Ice::Identity identity;
    identity.name = m_notificationStream.streamName;
    network.registerLocalService(new NotificationServant(m_holder), servantName, identity);
    m_notificationStream.servantName = servantName;
}

void MediaStreamClientProtocol::connectStreams(IStreamControlProxy& streamControl, IceNetwork& network, int timeout)
{
    // The media source is found by a name derived from the video stream: a stream called "v1"
    // gives "MediaSourcev1".
    const auto source = MediaStream::IMediaSourcePrx::checkedCast(
        createStreamProxy(streamControl, timeout, "MediaSource" + m_videoStream.streamName, network));
    if (!source)
        throw Utilities::Exception("MediaStreamClientProtocol::connectStreams - the sender has no media source for '" +
                                   m_videoStream.streamName + "'");
    const Ice::ConnectionPtr connection = source->ice_getConnection();
    if (!connection)
        throw Utilities::Exception("MediaStreamClientProtocol::connectStreams - the media source has no connection");
    // Lets calls the sender makes over this outgoing connection be dispatched to the servants in
    // our adapter. It has to come before connect, after which the sender may start calling back.
    connection->setAdapter(network.getAdapter());
    source->connect();
}

void MediaStreamClientProtocol::startStreams()
{
    // Both planes are checked before any start, so a missing one leaves no stream running. The
    // video plane was already checked in registerVideoService.
    if (!m_cursorStream.signalingPlane || !m_notificationStream.signalingPlane)
        throw Utilities::Exception("MediaStreamClientProtocol::startStreams - the sender's cursor or notification "
                                   "stream is not a signalling plane");
    m_videoStream.signalingPlane->start();
    m_cursorStream.signalingPlane->start();
    m_notificationStream.signalingPlane->start();
}

// Runs on the thread that changed the property, possibly during disconnect. The local proxy copies
// stay usable even if disconnect clears the members meanwhile, and no remote call is made under
// the lock.
void MediaStreamClientProtocol::onStreamStatus(const std::string& status)
{
    MediaStream::IVideoSignalingPlanePrx video;
    MediaStream::ICursorSignalingPlanePrx cursor;
    {
        std::lock_guard<std::mutex> lock(m_planesMutex);
        video = m_videoStream.signalingPlane;
        cursor = m_cursorStream.signalingPlane;
    }
    // Before the streams exist and after disconnect there is nothing to pause.
    if (!video)
        return;
    // Video and cursor go together: a plane that fails does not keep the other running.
    const bool active = status == "Active";
    // Generic because the two planes have different proxy types. Each call catches its own errors,
    // so a video failure still lets the cursor follow.
    auto apply = [active](const char* what, auto plane) {
        if (!plane)
            return;
        try {
            if (active)
                plane->resume();
            else
                plane->pause();
        } catch (const std::exception& error) {
            LOG_WARN("The sender's " << what << " stream did not " << (active ? "resume" : "pause") << ": "
                                     << error.what());
        }
    };
    apply("video", video);
    apply("cursor", cursor);
}

// May run after a set-up that stopped half-way, and again from the destructor. A repeat finds the
// planes null and skips stopping and destroying; it does ask again to remove the services, where a
// failure is only logged.
void MediaStreamClientProtocol::disconnect()
{
    const std::shared_ptr<IStreamControlProxy> streamControl =
        m_legacySystem ? m_legacySystem->streamControlProxy() : nullptr;
    IConnection* connection = m_holder.connection;
    // With a forceful disconnect the remote stop and destroy calls are skipped, but the local
    // clean-up below still runs.
    if (connection && connection->networkStatus() != NetworkStatus::Disconnecting_Forceful)
        stopAndDestroyStreams(streamControl.get());
    // The cursor plane has only a weak hold, so giving up this reference ends the forwarding,
    // apart from a call already under way.
    m_cursorRouter.reset();
    const auto network = connection ? std::dynamic_pointer_cast<IceNetwork>(connection->network()) : nullptr;
    if (network) {
        // A servant left registered would reach a pipeline manager that is gone; each one is
        // removed once it was registered, whatever the set-up reached.
        for (auto* name : {&m_videoStream.servantName, &m_notificationStream.servantName}) {
            if (!name->empty())
                ignoringFailure("Removing a local service", [&] { network->removeLocalService(*name); });
        }
    }
    {
        // From here on a status change finds no video plane and returns at once.
        std::lock_guard<std::mutex> lock(m_planesMutex);
        m_videoStream.signalingPlane = nullptr;
        m_cursorStream.signalingPlane = nullptr;
        m_notificationStream.signalingPlane = nullptr;
    }
    // Released last, after the router and the services that share the manager have been dealt
    // with. Someone who took it through pipelineManager() can still keep it alive.
    m_pipelineManager.reset();
}

// Each stream is stopped before it is destroyed, and every call is guarded separately, so one that
// fails does not hold up the rest. Without a stream control the planes are stopped but not
// destroyed; a stream whose plane is null is passed over entirely.
void MediaStreamClientProtocol::stopAndDestroyStreams(IStreamControlProxy* streamControl)
{
    MediaStream::IVideoSignalingPlanePrx video;
    MediaStream::ICursorSignalingPlanePrx cursor;
    MediaStream::INotificationSignalingPlanePrx notification;
    {
        std::lock_guard<std::mutex> lock(m_planesMutex);
        video = m_videoStream.signalingPlane;
        cursor = m_cursorStream.signalingPlane;
        notification = m_notificationStream.signalingPlane;
    }
    if (video) {
        ignoringFailure("Stopping the video stream", [&] { video->stop(); });
        if (streamControl)
            ignoringFailure("Destroying the video stream",
                            [&] { streamControl->destroyVideoStream(m_videoStream.streamName); });
    }
    if (cursor) {
        ignoringFailure("Stopping the cursor stream", [&] { cursor->stop(); });
        if (streamControl)
            ignoringFailure("Destroying the cursor stream",
                            [&] { streamControl->destroyCursorStream(m_cursorStream.streamName); });
    }
    if (notification) {
        ignoringFailure("Stopping the notification stream", [&] { notification->stop(); });
        if (streamControl)
            ignoringFailure("Destroying the notification stream",
                            [&] { streamControl->destroyNotificationStream(m_notificationStream.streamName); });
    }
}

} // namespace KinetraMediaStream
