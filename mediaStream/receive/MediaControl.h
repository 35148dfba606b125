#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/StreamState.h"

#include <IStreamControl.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace MediaStream {

// The start, stop, pause, resume and tear-down of every session's media streams; one process-
// wide registry object "MediaControl". No lock is held across a call to the sender or a sink: a
// session's transition is marked busy under the lock, made without it, and stored under it again,
// so a slow sender delays only its own session (the sender's proxies carry time-outs; the
// sender's half of destroyAllStreams shares one short courtesy, 400 ms). Failures
// of the registry and of Ice are logged and dropped as each operation says.
class MediaControl : public Crestal::CrestalObjectT<MediaControl> {
public:
    static inline std::string m_crestalName = "MediaControl";

    // The end of a tear-down's courtesy to the sender; none: each call has its proxy's time-out.
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    MediaControl() = default;
    ~MediaControl() override = default;

    void addVideoStream(int sessionId, const std::string& streamId);
    void addCursorStream(int sessionId, const std::string& streamId);
    void addNotificationStream(int sessionId, const std::string& streamId);
    void addStreamControl(int sessionId, const IStreamControlPrx& proxy);

    void startAllStreams(int sessionId, bool withGraph);
    void stopAllStreams(int sessionId);
    void pauseAllStreams(int sessionId);
    void resumeAllStreams(int sessionId);

    void destroyAllStreams(int sessionId);
    void destroyAllStreamsWithoutCommunication(int sessionId);
    void cleanUpRemoteStreams(int sessionId);
    void cleanUpLocalStreams(int sessionId);
    void destroyRemoteStreamInstances(int sessionId);
    void destroyVideoStream(int sessionId, const IStreamControlPrx& proxy);
    void destroyCursorStream(int sessionId, const IStreamControlPrx& proxy);
    void destroyNotificationStream(int sessionId, const IStreamControlPrx& proxy);
    void destroyStreamControl(int sessionId);
    void destroyVideoStreamControl(int sessionId, const IStreamControlPrx& proxy);
    void destroyCursorStreamControl(int sessionId, const IStreamControlPrx& proxy);
    void destroyNotificationStreamControl(int sessionId, const IStreamControlPrx& proxy);
    void prepareForDeleteMediaPlaneSink(int sessionId);
    void removeMediaStreamObjectsFromRegistry(int sessionId);

    void setQuality(int sessionId, int quality);
    void setFrameRate(int sessionId, float rate);
    void setCaptureRate(int sessionId, float rate);
    void forceIntraFrame(int sessionId);

    void recreateVideoStream(int sessionId, unsigned int slices);

    // For callers and tests: the session's state (NONE when unknown), whether it has an entry,
    // and its recorded ids.
    StreamState state(int sessionId) const;
    bool hasState(int sessionId) const;
    std::optional<std::string> videoStreamId(int sessionId) const;
    std::optional<std::string> cursorStreamId(int sessionId) const;
    std::optional<std::string> notificationStreamId(int sessionId) const;

private:
    struct Streams {
        std::optional<std::string> video;
        std::optional<std::string> cursor;
        std::optional<std::string> notification;
        IStreamControlPrx control;
        std::optional<StreamState> state;
        bool busy = false;
    };

    // Runs one transition: refused (DEBUG line) unless the session's state is one of allowed;
    // calls runs without the lock; its outcome (the state to store) is stored under it.
    // destroyAllStreams' sender calls: each given up once the deadline has passed.
    void stopAllStreams(int sessionId, const Deadline& deadline);
    void destroyRemoteStreamInstances(int sessionId, const Deadline& deadline);
    void transition(int sessionId, const char* entry, std::initializer_list<StreamState> allowed, const char* refusal,
                    const std::function<StreamState()>& calls);
    // Asks the sender to destroy a recorded stream (bounded by the proxy's time-out); an Ice
    // failure is logged with failure and dropped.
    static void destroyRemote(const std::optional<std::string>& streamId, const IStreamControlPrx& proxy,
                              void (IceProxy::MediaStream::IStreamControl::*destroy)(const std::string&,
                                                                                     const Ice::Context&),
                              const char* failure);
    std::optional<std::string> id(int sessionId, std::optional<std::string> Streams::*field) const;
    IStreamControlPrx control(int sessionId) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::map<int, Streams> m_sessions;
};

} // namespace MediaStream
