#pragma once

#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"

#include <ICursorMediaPlane.h>
#include <ICursorSignalingPlane.h>
#include <IMediaPlane.h>
#include <IMediaSource.h>
#include <INotificationPlane.h>
#include <INotificationSignalingPlane.h>
#include <IVideoSignalingPlane.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace MediaStreamTesting {

// Every call the sender's MediaStream objects received, in order, as texts such as
// "video.start", "video.setCaptureRate 60", "destroyVideoStream V1". Any thread.
class CallLog {
public:
    void add(std::string call);
    std::vector<std::string> calls() const;
    bool contains(const std::string& call) const;
    std::size_t count(const std::string& prefix) const;
    // Waits up to five seconds for the call; true when it came.
    bool waitFor(const std::string& call);
    void clear();
    // A sender that stops answering: from now on each dispatch of the call, once recorded, waits
    // until releaseHeld (or 20 s at the latest, so that a test that waits for it still ends).
    void hold(std::string call);
    void releaseHeld();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_held;
};

// The sender's side of the MediaStream streams over a LegacyLoopback: its stream control (as the
// router of the loopback sender's StreamControl service) creates each stream by serving its
// signalling plane, and the video stream's media source, under the identity category of the stream
// control, as a sender does. The media source keeps the connection on which the receiver called
// connect; the sender's pushes (sendData, notify, cursor) travel back over it. The stream names and
// the capability text are fields the test may set before connecting.
class LoopbackMediaSender : public IStreamControlRouter {
public:
    explicit LoopbackMediaSender(LegacyProtocol::Testing::LegacyLoopback& loop);
    ~LoopbackMediaSender() override;

    std::string createVideoStream(int encodingPreference) override;
    void destroyVideoStream(const std::string& planeId) override;
    std::string getCapabilities() override { return capabilities; }
    std::string createCursorStream() override;
    void destroyCursorStream(const std::string& planeId) override;
    std::string createNotificationStream() override;
    void destroyNotificationStream(const std::string& planeId) override;

    // The receiver's planes, reached over the media source's connection. Throw std::runtime_error
    // before the receiver connected the media source.
    MediaStream::IMediaPlanePrx videoPlane() const;
    MediaStream::INotificationPlanePrx notificationPlane() const;
    MediaStream::ICursorMediaPlanePrx cursorPlane(const Ice::Identity& identity) const;
    bool waitForMediaSource();

    std::string capabilities = "captype:grid;enctype:H264gpu;";
    std::string videoName = "VideoPlane1";
    std::string cursorName = "CursorPlane1";
    std::string notificationName = "NotificationPlane1";
    // When set, the video plane answers setCaptureRate with an error while the count lasts.
    int captureRateFailures = 0;
    // When false, the media source is not served (a sender that lost it).
    bool serveMediaSource = true;
    CallLog log;

private:
    void serve(const Ice::ObjectPtr& servant, const std::string& name);

    LegacyProtocol::Testing::LegacyLoopback& m_loop;
    std::vector<Ice::Identity> m_served;
    mutable std::mutex m_mutex;
    std::condition_variable m_connected;
    Ice::ConnectionPtr m_connection;
    friend class RecordingMediaSource;
    friend class RecordingVideoPlane;
};

} // namespace MediaStreamTesting
