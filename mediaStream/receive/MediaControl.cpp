#include "mediaStream/receive/MediaControl.h"

#include "mediaStream/receive/ConsumerFactoryBase.h"
#include "mediaStream/receive/IReceiveGraph.h"
#include "mediaStream/receive/IceCursorMediaPlaneSink.h"
#include "mediaStream/receive/IceCursorSignalingPlaneSink.h"
#include "mediaStream/receive/IceNotificationPlaneSink.h"
#include "mediaStream/receive/IceNotificationSignalingPlaneSink.h"
#include "mediaStream/receive/IceVideoMediaPlaneSink.h"
#include "mediaStream/receive/IceVideoSignalingPlaneSink.h"
#include "mediaStream/receive/ReceiveGraphs.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>

namespace MediaStream {

namespace {

template <typename T> std::shared_ptr<T> sessionObject(int sessionId)
{
    return Crestal::CrestalRegistry::instance()->get<T>(
        Crestal::CrestalRegistry::getIdName(sessionId, T::m_crestalName));
}

// The sender's half of a tear-down is a courtesy: the receiver's half follows whatever the sender
// does, a sender that answers does so within a round trip, and a tear-down may run on a person's
// action (a Disconnect, a window's close). All of the sender's calls share it.
constexpr std::chrono::milliseconds kSenderTearDownCourtesy(400);

// What is left of the courtesy for the next call: once it is over, every remaining call is given
// up at once (Ice takes no time-out below 1 ms).
std::chrono::milliseconds leftOf(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

template <typename Sink> void stopSink(int sessionId, const MediaControl::Deadline& deadline)
{
    const auto sink = sessionObject<Sink>(sessionId);
    if (deadline) {
        sink->stop(leftOf(*deadline));
    } else {
        sink->stop();
    }
}

} // namespace

void MediaControl::addVideoStream(int sessionId, const std::string& streamId)
{
    LOG_DEBUG("MediaControl::addVideoStream - streamId=" << streamId << " sessionId:" << sessionId);
    std::lock_guard<std::mutex> lock(m_mutex);
    Streams& streams = m_sessions[sessionId];
    if (!streams.video) {
        streams.video = streamId;
    }
    if (!streams.state) {
        streams.state = STREAM_STATE_NONE;
    }
}

void MediaControl::addCursorStream(int sessionId, const std::string& streamId)
{
    LOG_DEBUG("MediaControl::addCursorStream - streamId=" << streamId << " sessionId:" << sessionId);
    std::lock_guard<std::mutex> lock(m_mutex);
    Streams& streams = m_sessions[sessionId];
    if (!streams.cursor) {
        streams.cursor = streamId;
    }
}

void MediaControl::addNotificationStream(int sessionId, const std::string& streamId)
{
    LOG_DEBUG("MediaControl::addNotificationStream - streamId=" << streamId << " sessionId:" << sessionId);
    std::lock_guard<std::mutex> lock(m_mutex);
    Streams& streams = m_sessions[sessionId];
    if (!streams.notification) {
        streams.notification = streamId;
    }
}

void MediaControl::addStreamControl(int sessionId, const IStreamControlPrx& proxy)
{
    LOG_DEBUG("MediaControl::addStreamControl - sessionId:" << sessionId);
    LOG_DEBUG("MediaControl::addStreamControl - proxy:" << (proxy ? proxy->ice_toString() : std::string()));
    std::lock_guard<std::mutex> lock(m_mutex);
    Streams& streams = m_sessions[sessionId];
    if (!streams.control) {
        streams.control = proxy;
    }
}

void MediaControl::transition(int sessionId, const char* entry, std::initializer_list<StreamState> allowed,
                              const char* refusal, const std::function<StreamState()>& calls)
{
    LOG_DEBUG(entry << sessionId);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [&] { return !m_sessions[sessionId].busy; });
        Streams& streams = m_sessions[sessionId];
        if (!streams.state) {
            streams.state = STREAM_STATE_NONE;
        }
        const StreamState from = *streams.state;
        bool permitted = false;
        for (StreamState state : allowed) {
            permitted = permitted || state == from;
        }
        if (!permitted) {
            lock.unlock();
            LOG_DEBUG(refusal << static_cast<int>(from));
            return;
        }
        streams.busy = true;
    }
    StreamState outcome = STREAM_STATE_NONE;
    try {
        outcome = calls();
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions[sessionId].state = STREAM_STATE_NONE;
        m_sessions[sessionId].busy = false;
        m_idle.notify_all();
        throw;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions[sessionId].state = outcome;
    m_sessions[sessionId].busy = false;
    m_idle.notify_all();
}

void MediaControl::startAllStreams(int sessionId, bool withGraph)
{
    transition(sessionId, "MediaControl::startAllStream - sessionId:",
               {STREAM_STATE_NONE, STREAM_STATE_STARTED, STREAM_STATE_STOPPED},
               "MediaControl::startAllStreams: invalid state transition to started from ", [&] {
                   try {
                       sessionObject<IceNotificationSignalingPlaneSink>(sessionId)->start(false);
                       sessionObject<IceVideoSignalingPlaneSink>(sessionId)->start(withGraph);
                       sessionObject<IceCursorSignalingPlaneSink>(sessionId)->start(false);
                       return STREAM_STATE_STARTED;
                   } catch (const Crestal::RegistryNotFoundException& e) {
                       LOG_DEBUG("MediaControl::startAllStreams - " << e.what());
                   } catch (const IceUtil::Exception& e) {
                       LOG_DEBUG("MediaControl::startAllStreams - Ice::Exception " << e.what());
                   }
                   return STREAM_STATE_NONE;
               });
}

void MediaControl::stopAllStreams(int sessionId)
{
    stopAllStreams(sessionId, std::nullopt);
}

void MediaControl::stopAllStreams(int sessionId, const Deadline& deadline)
{
    transition(sessionId, "MediaControl::stopAllStreams - sessionId:",
               {STREAM_STATE_STARTED, STREAM_STATE_STOPPED, STREAM_STATE_PAUSED},
               "MediaControl::stopAllStreams: invalid state transition to stopped from ", [&] {
                   try {
                       stopSink<IceVideoSignalingPlaneSink>(sessionId, deadline);
                       stopSink<IceCursorSignalingPlaneSink>(sessionId, deadline);
                       stopSink<IceNotificationSignalingPlaneSink>(sessionId, deadline);
                       return STREAM_STATE_STOPPED;
                   } catch (const Crestal::RegistryNotFoundException& e) {
                       LOG_ERROR("MediaControl::stopAllStreams - " << e.what());
                   } catch (const IceUtil::Exception& e) {
                       LOG_DEBUG("MediaControl::stopAllStreams - Ice::Exception " << e.what());
                   }
                   return STREAM_STATE_NONE;
               });
}

void MediaControl::pauseAllStreams(int sessionId)
{
    transition(sessionId, "MediaControl::pauseAllStreams - sessionId:", {STREAM_STATE_STARTED},
               "MediaControl::pauseAllStreams: invalid transition to paused state from ", [&] {
                   try {
                       sessionObject<IceVideoSignalingPlaneSink>(sessionId)->pause();
                       sessionObject<IceCursorSignalingPlaneSink>(sessionId)->pause();
                       if (const auto graph = findReceiveGraph(sessionId)) {
                           graph->pause();
                       }
                       return STREAM_STATE_PAUSED;
                   } catch (const Crestal::RegistryNotFoundException& e) {
                       LOG_ERROR("MediaControl::pauseAllStreams - " << e.what());
                   } catch (const IceUtil::Exception& e) {
                       LOG_DEBUG("MediaControl::pauseAllStreams: - Ice::Exception " << e.what());
                   }
                   return STREAM_STATE_NONE;
               });
}

void MediaControl::resumeAllStreams(int sessionId)
{
    transition(sessionId, "MediaControl::resumeAllStreams - sessionId:", {STREAM_STATE_PAUSED},
               "MediaControl::resumeAllStreams: invalid transition to started state from ", [&] {
                   try {
                       if (const auto graph = findReceiveGraph(sessionId)) {
                           graph->start();
                       }
                       sessionObject<IceVideoSignalingPlaneSink>(sessionId)->resume();
                       sessionObject<IceCursorSignalingPlaneSink>(sessionId)->resume();
                       return STREAM_STATE_STARTED;
                   } catch (const Crestal::RegistryNotFoundException& e) {
                       LOG_ERROR("MediaControl::resumeAllStreams - " << e.what());
                   } catch (const IceUtil::Exception& e) {
                       LOG_DEBUG("MediaControl::resumeAllStreams - Ice::Exception " << e.what());
                   }
                   return STREAM_STATE_PAUSED;
               });
}

void MediaControl::destroyAllStreams(int sessionId)
{
    LOG_DEBUG("MediaControl::destroyAllStreams - sessionId:" << sessionId);
    const Deadline deadline = std::chrono::steady_clock::now() + kSenderTearDownCourtesy;
    stopAllStreams(sessionId, deadline);
    destroyRemoteStreamInstances(sessionId, deadline);
    cleanUpLocalStreams(sessionId);
}

void MediaControl::destroyAllStreamsWithoutCommunication(int sessionId)
{
    LOG_DEBUG("MediaControl::destroyAllStreamsWithoutCommunication - sessionId:" << sessionId);
    cleanUpLocalStreams(sessionId);
}

void MediaControl::cleanUpRemoteStreams(int sessionId)
{
    stopAllStreams(sessionId);
    destroyRemoteStreamInstances(sessionId);
}

void MediaControl::cleanUpLocalStreams(int sessionId)
{
    destroyStreamControl(sessionId);
    prepareForDeleteMediaPlaneSink(sessionId);
    removeMediaStreamObjectsFromRegistry(sessionId);
    // A transition of this session still under way would store its outcome over the reset: the
    // reset waits for it, as it would for the lock a transition holds to its end.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [&] { return !m_sessions[sessionId].busy; });
    m_sessions[sessionId].state = STREAM_STATE_NONE;
}

void MediaControl::destroyRemote(const std::optional<std::string>& streamId, const IStreamControlPrx& proxy,
                                 void (IceProxy::MediaStream::IStreamControl::*destroy)(const std::string&,
                                                                                        const Ice::Context&),
                                 const char* failure)
{
    if (!streamId) {
        return;
    }
    try {
        if (!proxy) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        ((*proxy).*destroy)(*streamId, Ice::noExplicitContext);
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(failure << e.what());
    }
}

void MediaControl::destroyRemoteStreamInstances(int sessionId)
{
    destroyRemoteStreamInstances(sessionId, std::nullopt);
}

void MediaControl::destroyRemoteStreamInstances(int sessionId, const Deadline& deadline)
{
    LOG_DEBUG("MediaControl::destroyRemoteStreamInstances - sessionId:" << sessionId);
    const IStreamControlPrx proxy = control(sessionId);
    if (proxy) {
        const auto bounded = [&] {
            return deadline ? proxy->ice_invocationTimeout(static_cast<int>(leftOf(*deadline).count())) : proxy;
        };
        destroyVideoStream(sessionId, bounded());
        destroyCursorStream(sessionId, bounded());
        destroyNotificationStream(sessionId, bounded());
    }
}

void MediaControl::destroyVideoStream(int sessionId, const IStreamControlPrx& proxy)
{
    LOG_DEBUG("MediaControl::destroyVideoStream - sessionId:" << sessionId);
    destroyRemote(videoStreamId(sessionId), proxy, &IceProxy::MediaStream::IStreamControl::destroyVideoStream,
                  "MediaControl::destroyVideoStream - Ice::Exception ");
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it != m_sessions.end()) {
        it->second.state.reset();
    }
}

void MediaControl::destroyCursorStream(int sessionId, const IStreamControlPrx& proxy)
{
    LOG_DEBUG("MediaControl::destroyCursorStream - sessionId:" << sessionId);
    destroyRemote(cursorStreamId(sessionId), proxy, &IceProxy::MediaStream::IStreamControl::destroyCursorStream,
                  "MediaControl::destroyCursorStream - Ice::Exception ");
}

void MediaControl::destroyNotificationStream(int sessionId, const IStreamControlPrx& proxy)
{
    LOG_DEBUG("MediaControl::destroyNotificationStream - sessionId:" << sessionId);
    destroyRemote(notificationStreamId(sessionId), proxy,
                  &IceProxy::MediaStream::IStreamControl::destroyNotificationStream,
                  "MediaControl::destroyNotificationStream - Ice::Exception ");
}

void MediaControl::destroyStreamControl(int sessionId)
{
    LOG_DEBUG("MediaControl::destroyStreamControl - sessionId:" << sessionId);
    const IStreamControlPrx proxy = control(sessionId);
    if (!proxy) {
        return;
    }
    destroyCursorStreamControl(sessionId, proxy);
    destroyVideoStreamControl(sessionId, proxy);
    destroyNotificationStreamControl(sessionId, proxy);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions[sessionId].control = nullptr;
}

void MediaControl::destroyCursorStreamControl(int sessionId, const IStreamControlPrx&)
{
    LOG_DEBUG("MediaControl::destroyCursorStreamControl - sessionId:" << sessionId);
    if (const auto streamId = cursorStreamId(sessionId)) {
        try {
            sessionObject<IceCursorMediaPlaneSink>(sessionId)->unregisterObserver(*streamId);
        } catch (const Crestal::RegistryNotFoundException& e) {
            LOG_ERROR("MediaControl::destroyCursorStreamControl - " << e.what());
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions[sessionId].cursor.reset();
}

void MediaControl::destroyVideoStreamControl(int sessionId, const IStreamControlPrx&)
{
    LOG_DEBUG("MediaControl::destroyVideoStreamControl - sessionId:" << sessionId);
    // Without a decoder no video source or graph is ever built; their absence is no failure.
    auto* registry = Crestal::CrestalRegistry::instance();
    try {
        const std::string sourceKey = Crestal::CrestalRegistry::getIdName(sessionId, "MorvelVideoSource");
        if (registry->contains(sourceKey)) {
            registry->get<IVideoSource>(sourceKey)->unregisterObserver("VideoSourceAdapter");
        }
        if (const auto graph = findReceiveGraph(sessionId)) {
            graph->unregisterVideoRendererAdapter();
            // Stopped here, outside the registry's lock: the graph's destruction, which runs under
            // that lock, then waits for no worker that might itself be waiting for the registry.
            graph->stop();
        }
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("MediaControl::destroyVideoStreamControl - " << e.what());
    } catch (const std::string& text) {
        LOG_ERROR("MediaControl::destroyVideoStreamControl - " << text);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions[sessionId].video.reset();
}

void MediaControl::destroyNotificationStreamControl(int sessionId, const IStreamControlPrx&)
{
    LOG_DEBUG("MediaControl::destroyNotificationStreamControl - sessionId:" << sessionId);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions[sessionId].notification.reset();
}

void MediaControl::prepareForDeleteMediaPlaneSink(int sessionId)
{
    LOG_DEBUG("MediaControl::prepareForDeleteMediaPlaneSink - sessionId:" << sessionId);
    auto* registry = Crestal::CrestalRegistry::instance();
    auto prepare = [&](const std::string& name, auto&& call) {
        const std::string key = Crestal::CrestalRegistry::getIdName(sessionId, name);
        if (registry->contains(key)) {
            try {
                call(key);
            } catch (const Crestal::RegistryNotFoundException&) {
            }
        }
    };
    prepare(IceVideoMediaPlaneSink::m_crestalName,
            [&](const std::string& key) { registry->get<IceVideoMediaPlaneSink>(key)->prepareForDelete(); });
    prepare(IceCursorMediaPlaneSink::m_crestalName,
            [&](const std::string& key) { registry->get<IceCursorMediaPlaneSink>(key)->prepareForDelete(); });
    prepare(IceNotificationPlaneSink::m_crestalName,
            [&](const std::string& key) { registry->get<IceNotificationPlaneSink>(key)->prepareForDelete(); });
}

void MediaControl::removeMediaStreamObjectsFromRegistry(int sessionId)
{
    LOG_DEBUG("MediaControl::removeMediaStreamObjectsFromRegistry - sessionId:" << sessionId);
    auto* registry = Crestal::CrestalRegistry::instance();
    for (const char* name : {"MorvelVideoSource", "IceVideoMediaPlaneSink", "MorvelMediaConsumer",
                             "IceVideoSignalingPlaneSink", "IceCursorSignalingPlaneSink", "IceCursorMediaPlaneSink",
                             "IceNotificationSignalingPlaneSink", "IceNotificationPlaneSink"}) {
        registry->remove(Crestal::CrestalRegistry::getIdName(sessionId, name));
    }
}

void MediaControl::setQuality(int sessionId, int quality)
{
    LOG_DEBUG("MediaControl::setQuality - " << quality << " sessionId:" << sessionId);
    try {
        sessionObject<IceVideoSignalingPlaneSink>(sessionId)->setQuality(quality);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("MediaControl::setQuality - " << e.what());
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG("MediaControl::setQuality - Ice::Exception " << e.what());
    }
}

void MediaControl::setFrameRate(int sessionId, float rate)
{
    try {
        sessionObject<IceVideoSignalingPlaneSink>(sessionId)->setFramerate(rate);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("MediaControl::setFrameRate - " << e.what());
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG("MediaControl::setFrameRate - Ice::Exception " << e.what());
    }
}

void MediaControl::setCaptureRate(int sessionId, float rate)
{
    try {
        sessionObject<IceVideoSignalingPlaneSink>(sessionId)->setCaptureRate(rate);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("MediaControl::setCaptureRate - " << e.what());
    }
}

void MediaControl::forceIntraFrame(int sessionId)
{
    try {
        sessionObject<IceVideoSignalingPlaneSink>(sessionId)->forceIntraFrame();
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("MediaControl::forceIntraFrame - " << e.what());
    }
}

void MediaControl::recreateVideoStream(int sessionId, unsigned int slices)
{
    LOG_DEBUG("MediaControl::recreateVideoStream - sessionId:" << sessionId);
    const auto streamId = videoStreamId(sessionId);
    if (!streamId) {
        return;
    }
    try {
        sessionObject<ConsumerFactoryBase>(sessionId)->recreateVideoStream(*streamId, sessionId, slices);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("MediaControl::recreateVideoStream - " << e.what());
    }
}

StreamState MediaControl::state(int sessionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    return it != m_sessions.end() && it->second.state ? *it->second.state : STREAM_STATE_NONE;
}

bool MediaControl::hasState(int sessionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    return it != m_sessions.end() && it->second.state.has_value();
}

std::optional<std::string> MediaControl::id(int sessionId, std::optional<std::string> Streams::*field) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    return it != m_sessions.end() ? it->second.*field : std::nullopt;
}

std::optional<std::string> MediaControl::videoStreamId(int sessionId) const
{
    return id(sessionId, &Streams::video);
}

std::optional<std::string> MediaControl::cursorStreamId(int sessionId) const
{
    return id(sessionId, &Streams::cursor);
}

std::optional<std::string> MediaControl::notificationStreamId(int sessionId) const
{
    return id(sessionId, &Streams::notification);
}

IStreamControlPrx MediaControl::control(int sessionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    return it != m_sessions.end() ? it->second.control : IStreamControlPrx();
}

} // namespace MediaStream
