#pragma once

#include "MediaStreamManagerObserver.h"
#include "MediaStreamSourceManager.h"

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "Extensions/Kinetra/VideoComponents/ComponentTypes.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <Ice/Identity.h>
#include <Ice/Object.h>

#include <memory>
#include <mutex>
#include <string>

class IceNetwork;

// The sender's half of MediaStream stream control for one connection, the router of its
// "StreamControl" servant: it creates and destroys the receiver's video, cursor and notification
// streams by serving their objects on the connection's network (identity category: the stream
// control's own identity name, name: the kind word followed by the connection id) and answers
// the capability query. The first video stream of the sending side configures the source
// manager.
//
// Threads: Ice dispatch threads of the connection; one mutex serialises the operations, since a
// receiver's calls may be dispatched at once. The owner (the MediaStream service) holds it; the
// servant holds it weakly.
class StreamControl : public IStreamControlRouter {
public:
    static constexpr const char* kVideo = "video";
    static constexpr const char* kMediaSource = "MediaSourcevideo";
    static constexpr const char* kCursor = "cursor";
    static constexpr const char* kNotification = "notification";

    // Throws Utilities::Exception "Invalid connection supplied", "Invalid network supplied" or
    // "Invalid source manager supplied"; without statistics or a registered "StreamControl"
    // service the connection's or the network's error.
    StreamControl(ConnectionHolder holder, std::shared_ptr<MediaStreamSourceManager> sourceManager);
    ~StreamControl() override;

    // A second video stream while one exists fails where its objects cannot be registered; the
    // existing stream and the attach count stay as they were.
    std::string createVideoStream(int encodingPreference) override;
    void destroyVideoStream(const std::string& planeId) override;
    std::string getCapabilities() override;
    std::string createCursorStream() override;
    void destroyCursorStream(const std::string& planeId) override;
    std::string createNotificationStream() override;
    void destroyNotificationStream(const std::string& planeId) override;

    // The configuration the first video stream gives the source manager.
    static Pipeline::StreamConfiguration defaultConfiguration(IConnection* connection, ProcessingMode mode);
    static std::string translateToCapabilities(const CodecInformation& codec, ProcessingMode mode);

    MediaStreamManagerObserverPtr currentObserver();

private:
    enum Tracker { CreateVideoStream, CreateCursorStream, CreateNotificationStream, QuerySupport };

    std::string getProxyId(const std::string& kind) const;
    Ice::Identity getIdent(const std::string& kind) const;
    void registerStream(const Ice::ObjectPtr& servant, const std::string& kind);
    void removeStream(const std::string& kind);
    void destroyVideoStreamLocked();
    std::string createSignalingStream(Tracker tracker, const std::string& kind, const Ice::ObjectPtr& servant);
    void getH264Capabilities();
    bool isEncodeSupported(const std::string& encoder, ProcessingMode mode) const;

    ConnectionHolder m_holder;
    std::shared_ptr<IceNetwork> m_network;
    std::string m_ownIdentityName;
    std::shared_ptr<MediaStreamSourceManager> m_sourceManager;
    MediaStreamManagerObserverPtr m_currentObserver;
    Utilities::DataTrackerHelper m_trackers;
    std::string m_h264Capabilities;
    std::recursive_mutex m_mutex;
};
