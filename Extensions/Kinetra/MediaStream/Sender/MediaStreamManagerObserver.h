#pragma once

#include "Extensions/Kinetra/Pipeline/VideoSourceManagerObserver.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <IMediaPlane.h>
#include <INotificationPlane.h>

#include <Ice/Current.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ICursorMediaPlaneProxy;
class MediaStreamCursorObserver;
class MediaStreamPipelineObserver;
class MediaStreamSourceManager;
class IConnection;

// The identities (Ice identity text) of one receiver's video, cursor and notification planes.
struct PlaneIds {
    std::string video;
    std::string cursor;
    std::string notification;
};

// The sender's end of one receiver's MediaStream video stream. Attached to the source manager, it
// follows the desktop's sources and their MediaStream pipelines; once the receiver has connected
// its media source it holds proxies to the receiver's planes on that connection; started, it
// hangs a pipeline observer on every source's pipeline and a cursor observer on the cursor
// updater, and sends every encoded frame as one sendData call.
//
// Sending never blocks the encode thread: a pipeline is shared by every receiver, so a receiver
// with more unanswered calls than the effective update rate allows misses the frame instead (its
// next frame is then encoded whole). Replies are read as they arrive; a failed call is reported
// to the connection (2 for a lost or closed connection, 0 otherwise).
//
// Threads: pipelines' encode threads (onStreamProduced, several at once), the video source
// manager's thread or the attaching thread (sources*), Ice dispatch threads (connect, start,
// stop, forceIntraFrame) and Ice client threads (replies). One mutex guards the maps, proxies,
// cursor observer and the count of unanswered calls; no pipeline, cursor updater or source
// manager is called under it. Made with std::make_shared only.
class MediaStreamManagerObserver : public Pipeline::VideoSourceManagerObserver,
                                   public std::enable_shared_from_this<MediaStreamManagerObserver> {
public:
    // Throws Utilities::Exception "Invalid connection supplied" or "Invalid source manager
    // supplied".
    MediaStreamManagerObserver(ConnectionHolder holder, PlaneIds planes,
                               std::shared_ptr<MediaStreamSourceManager> sourceManager);
    ~MediaStreamManagerObserver() override;

    void sourcesChanging() override;
    void sourcesChanged(const Pipeline::SourceTable& sources) override;
    void sourcesStopped() override;
    bool isAttachedToPrimary() const override;

    virtual void onStreamStarted();
    virtual void onStreamStopped(unsigned int sliceId, unsigned int code, const std::string& text);
    // Sends one frame's data on the video plane. False when the frame was not sent because the
    // receiver has no room or no video plane yet: its next frame must be whole.
    virtual bool onStreamProduced(unsigned int sliceId, std::vector<std::uint8_t> data);
    virtual std::string getId();
    virtual std::size_t getStreamObserversCount();
    // The three plane proxies on the connection of the call; IceUtil::NullHandleException
    // without one.
    virtual void connect(const Ice::Current& current);
    virtual void forceIntraFrame();
    virtual void start();
    virtual void stop();
    // The stream's end: stops it and lets go of the connection, which may end before the last
    // reply reaches this observer, and of the pipelines; from then on nothing is reported and
    // nothing starts again, and a later change of the sources is passed over.
    void disconnect();

    std::vector<Ice::Long> streamSequence();
    std::size_t unansweredCalls();
    bool hasCursorObserver();

private:
    using Pipelines = std::map<unsigned short, std::shared_ptr<Pipeline::IEncodePipeline>>;
    class SendCompletion;
    std::map<std::uint16_t, SourceInfo> generateSliceData();
    void sendCompleted(const Ice::AsyncResultPtr& result);
    void report(int recommendation, const std::string& message);
    // Whether the stream has not ended; taken under m_mutex where what it guards is changed.
    bool connected() const;
    void dropStreams();
    // Asks each pipeline to drop the dispatchers that no longer exist.
    static void dropGoneDispatchers(const Pipelines& pipelines);

    // Guarded by m_connectionMutex once constructed; empty after disconnect, which empties it while
    // it holds m_mutex too (m_connectionMutex is taken inside m_mutex, never the other way round).
    IConnection* m_connection;
    mutable std::mutex m_connectionMutex;
    std::string m_connectionId;
    PlaneIds m_planes;
    std::shared_ptr<MediaStreamSourceManager> m_sourceManager;

    std::mutex m_mutex;
    MediaStream::IMediaPlanePrx m_videoPlane;
    std::shared_ptr<ICursorMediaPlaneProxy> m_cursorPlane;
    MediaStream::INotificationPlanePrx m_notificationPlane;
    Pipelines m_pipelines;
    std::map<unsigned int, std::shared_ptr<MediaStreamPipelineObserver>> m_pipelineObservers;
    std::shared_ptr<MediaStreamCursorObserver> m_cursorObserver;
    std::size_t m_unanswered = 0;
    std::atomic<bool> m_started{false};

    std::mutex m_sequenceMutex;
    std::vector<Ice::Long> m_sequence;
};

using MediaStreamManagerObserverPtr = std::shared_ptr<MediaStreamManagerObserver>;
