#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "Extensions/Kinetra/VideoProtocol/contract/IProtocol.h"
#include "Properties/PropertyTrackerManager.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <ICursorSignalingPlane.h>
#include <INotificationSignalingPlane.h>
#include <IVideoSignalingPlane.h>

#include <Ice/Identity.h>
#include <Ice/Proxy.h>

#include <memory>
#include <mutex>
#include <string>

class ICompositor;
class ICursorMediaPlaneRouter;
class IReceiverSystem;
class IStreamControlProxy;
class IceNetwork;

namespace KinetraMediaStream {

class ClientPipelineManager;

// The receiving half of the MediaStream generation for one connection. connect asks the sender's
// stream control for an H.264 video stream, a cursor stream and a notification stream, reaches
// their signalling planes, serves the video and notification planes and routes the cursor plane
// locally, attaches the connection's adapter to the sender's media source so the sender pushes over
// the connection we opened, starts the streams and marks the legacy video path overridden.
// disconnect stops and destroys the streams (not when the connection is being dropped forcefully)
// and removes the local services.
//
// The proxies of the sender's stream objects are built from parts, never from text the sender
// chose: the identity (the stream control's identity name as category, the stream's name as name)
// and one endpoint of the connection's own protocol, host and port with the connection time-out.
//
// Threads: connect and disconnect on the connection's connect thread (blocking two-way calls);
// "Video.Stream.Status" changes on the thread that sets it, guarded against disconnect by one
// mutex around the plane proxies. Set-up timings under "MediaStreamClientProtocol" in the
// connection's statistics.
class MediaStreamClientProtocol : public IProtocol {
public:
    template <typename Proxy> struct MediaStreamProxies {
        // The local service that receives this stream.
        std::string servantName;
        // What the sender's stream control named the stream.
        std::string streamName;
        // Null until the stream is created and after disconnect.
        Proxy signalingPlane;
    };

    MediaStreamClientProtocol(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                              std::shared_ptr<IReceiverSystem> legacySystem);
    ~MediaStreamClientProtocol() override;

    MediaStreamClientProtocol(const MediaStreamClientProtocol&) = delete;
    MediaStreamClientProtocol& operator=(const MediaStreamClientProtocol&) = delete;

    // Throws Utilities::Exception "Connection Properties required to make a MediaStream connection"
    // and "Not allowed to override the media stream"; Ice errors of the capability query pass
    // through. Failures of the set-up are logged and give ConnectFailed.
    ClientConnectResult connect() override;
    void disconnect() override;
    std::string id() override { return "MediaStreamClient"; }

    // The proxy of the sender's object named streamName, as the set-up builds it (for tests and
    // logs). Throws Utilities::Exception for an empty name or a host that is not a plain name or
    // address.
    Ice::ObjectPrx createStreamProxy(IStreamControlProxy& streamControl, int timeout, const std::string& streamName,
                                     const IceNetwork& network) const;
    std::string createProxyString(IStreamControlProxy& streamControl, int timeout, const std::string& streamName,
                                  const IceNetwork& network) const;

    std::shared_ptr<ClientPipelineManager> pipelineManager() const { return m_pipelineManager; }

private:
    bool isMediaStreamConnectionAvailable(IStreamControlProxy& streamControl);
    ClientConnectResult createMediaStreamConnection(IStreamControlProxy& streamControl);
    int retrieveTimeout() const;
    bool getEncodingPreference() const;
    template <typename Proxy, typename Create>
    void initializeStream(MediaStreamProxies<Proxy>& stream, unsigned long tracker, Create create,
                          IStreamControlProxy& streamControl, const IceNetwork& network, int timeout);
    void initializeVideoStream(IStreamControlProxy& streamControl, const IceNetwork& network, int timeout);
    void initializeCursorStream(IStreamControlProxy& streamControl, const IceNetwork& network, int timeout);
    void initializeNotificationStream(IStreamControlProxy& streamControl, const IceNetwork& network, int timeout);
    void registerVideoService(IceNetwork& network);
    void registerCursorService();
    void registerNotificationService(IceNetwork& network);
    void connectStreams(IStreamControlProxy& streamControl, IceNetwork& network, int timeout);
    void startStreams();
    void onStreamStatus(const std::string& status);
    void stopAndDestroyStreams(IStreamControlProxy* streamControl);

    ConnectionHolder m_holder;
    std::shared_ptr<ICompositor> m_compositor;
    std::shared_ptr<IReceiverSystem> m_legacySystem;
    std::shared_ptr<ClientPipelineManager> m_pipelineManager;
    Utilities::DataTrackerHelper m_trackers;
    std::mutex m_planesMutex;
    MediaStreamProxies<MediaStream::IVideoSignalingPlanePrx> m_videoStream;
    MediaStreamProxies<MediaStream::INotificationSignalingPlanePrx> m_notificationStream;
    MediaStreamProxies<MediaStream::ICursorSignalingPlanePrx> m_cursorStream;
    std::shared_ptr<ICursorMediaPlaneRouter> m_cursorRouter;
    Utilities::PropertyTrackerManager m_propertyTrackers;
};

} // namespace KinetraMediaStream
