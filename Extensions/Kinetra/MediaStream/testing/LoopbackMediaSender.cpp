/*
 * Plays the sending end of the media streams for tests and records what the receiver asks of it.
 * Each create call registers a recording servant with the loopback's sender adapter, and each
 * servant turns the calls it gets into log texts that a test can look up, count or wait for. The
 * media source servant also stores the connection its connect call came in on; the plane getters
 * build proxies on that connection and throw until it is there. Servants run on Ice dispatch
 * threads while the test reads, so the log and the stored connection each have a mutex.
 */
#include "LoopbackMediaSender.h"

#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"

#include <Ice/Ice.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace MediaStreamTesting {

// The call is recorded and waiters are woken before the held list is consulted, so a test sees a
// call arrive even when its dispatch is then kept waiting. The wait gives up the mutex, so other
// dispatches can record meanwhile. A call that is not held finds the predicate true and returns at
// once.
void CallLog::add(std::string call)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(20),
                       [&] { return std::find(m_held.begin(), m_held.end(), call) == m_held.end(); });
}

void CallLog::hold(std::string call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held.push_back(std::move(call));
}

void CallLog::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
    }
    // Held dispatches and waitFor callers share this condition variable, so waking a single thread
    // could pick one that has nothing to do.
    m_changed.notify_all();
}

std::vector<std::string> CallLog::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bool CallLog::contains(const std::string& call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
}

// Matches by prefix, unlike contains: a count of "video.setCaptureRate" includes
// "video.setCaptureRate refused 60".
std::size_t CallLog::count(const std::string& prefix) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::count_if(m_calls.begin(), m_calls.end(),
                         [&](const std::string& call) { return call.compare(0, prefix.size(), prefix) == 0; });
}

bool CallLog::waitFor(const std::string& call)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5),
                              [&] { return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end(); });
}

void CallLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

namespace {

// With %g a rate of 60 is logged as "60", where std::to_string would give "60.000000"; tests
// compare these texts exactly.
std::string rateText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

// Stays outside the unnamed namespace because the header befriends a class of this name in
// MediaStreamTesting, and it locks the sender's private mutex.
class RecordingVideoPlane : public MediaStream::IVideoSignalingPlane {
public:
    explicit RecordingVideoPlane(LoopbackMediaSender& sender) : m_sender(sender) {}
    void start(const Ice::Current&) override { m_sender.log.add("video.start"); }
    void stop(const Ice::Current&) override { m_sender.log.add("video.stop"); }
    void pause(const Ice::Current&) override { m_sender.log.add("video.pause"); }
    void resume(const Ice::Current&) override { m_sender.log.add("video.resume"); }
    void setQuality(Ice::Int quality, const Ice::Current&) override
    {
        m_sender.log.add("video.setQuality " + std::to_string(quality));
    }
    void setFramerate(Ice::Float rate, const Ice::Current&) override
    {
        m_sender.log.add("video.setFramerate " + rateText(rate));
    }
    void setCaptureRate(Ice::Float rate, const Ice::Current&) override
    {
        {
            std::lock_guard<std::mutex> lock(m_sender.m_mutex);
            // Each refusal uses up one count. With a count of 1, a first rate of 60 is logged as
            // "video.setCaptureRate refused 60" and fails the caller, and the next rate is
            // accepted.
            if (m_sender.captureRateFailures > 0) {
                --m_sender.captureRateFailures;
                m_sender.log.add("video.setCaptureRate refused " + rateText(rate));
                throw Ice::UnknownException(__FILE__, __LINE__, "capture rate refused");
            }
        }
        m_sender.log.add("video.setCaptureRate " + rateText(rate));
    }
    void forceIntraFrame(const Ice::Current&) override { m_sender.log.add("video.forceIntraFrame"); }
    void setLens(const Ice::Current&) override {}
    std::string getStreamProperties(const Ice::Current&) override { return std::string(); }

private:
    LoopbackMediaSender& m_sender;
};

namespace {

class RecordingCursorPlane : public MediaStream::ICursorSignalingPlane {
public:
    explicit RecordingCursorPlane(CallLog& log) : m_log(log) {}
    void start(const Ice::Current&) override { m_log.add("cursor.start"); }
    void stop(const Ice::Current&) override { m_log.add("cursor.stop"); }
    void pause(const Ice::Current&) override { m_log.add("cursor.pause"); }
    void resume(const Ice::Current&) override { m_log.add("cursor.resume"); }

private:
    CallLog& m_log;
};

class RecordingNotificationPlane : public MediaStream::INotificationSignalingPlane {
public:
    explicit RecordingNotificationPlane(CallLog& log) : m_log(log) {}
    void start(const Ice::Current&) override { m_log.add("notification.start"); }
    void stop(const Ice::Current&) override { m_log.add("notification.stop"); }

private:
    CallLog& m_log;
};

} // namespace

class RecordingMediaSource : public MediaStream::IMediaSource {
public:
    explicit RecordingMediaSource(LoopbackMediaSender& sender) : m_sender(sender) {}
    void connect(const Ice::Current& current) override
    {
        {
            // Stored before the call is logged, so a test that has seen "source.connect" can
            // already reach the receiver's planes.
            std::lock_guard<std::mutex> lock(m_sender.m_mutex);
            m_sender.m_connection = current.con;
        }
        m_sender.m_connected.notify_all();
        m_sender.log.add("source.connect");
    }

private:
    LoopbackMediaSender& m_sender;
};

LoopbackMediaSender::LoopbackMediaSender(LegacyProtocol::Testing::LegacyLoopback& loop) : m_loop(loop) {}

LoopbackMediaSender::~LoopbackMediaSender()
{
    // The video and media source servants hold a reference to this object, so they leave the
    // adapter first. Ice throws from remove when the adapter is already deactivated, and no
    // exception may leave a destructor.
    for (const auto& identity : m_served) {
        try {
            m_loop.senderAdapter->remove(identity);
        } catch (const std::exception&) {
        }
    }
}

void LoopbackMediaSender::serve(const Ice::ObjectPtr& servant, const std::string& name)
{
    Ice::Identity identity;
    // The receiver addresses a plane as category/name, with the stream control's own identity name
    // as the category. Ice refuses an identity that is already registered, so a name can be served
    // once per adapter, and an identity is noted for removal only after add succeeded.
    identity.category = m_loop.receiverSystem->streamControlProxy()->identity().name;
    identity.name = name;
    m_loop.senderAdapter->add(servant, identity);
    m_served.push_back(identity);
}

std::string LoopbackMediaSender::createVideoStream(int encodingPreference)
{
    log.add("createVideoStream " + std::to_string(encodingPreference));
    serve(new RecordingVideoPlane(*this), videoName);
    // For the name "VideoPlane1" the source is served as "MediaSourceVideoPlane1".
    if (serveMediaSource)
        serve(new RecordingMediaSource(*this), "MediaSource" + videoName);
    return videoName;
}

void LoopbackMediaSender::destroyVideoStream(const std::string& planeId)
{
    // Only logs: the servant stays registered until the destructor, so a late call still finds it.
    log.add("destroyVideoStream " + planeId);
}

std::string LoopbackMediaSender::createCursorStream()
{
    log.add("createCursorStream");
    serve(new RecordingCursorPlane(log), cursorName);
    return cursorName;
}

void LoopbackMediaSender::destroyCursorStream(const std::string& planeId)
{
    log.add("destroyCursorStream " + planeId);
}

std::string LoopbackMediaSender::createNotificationStream()
{
    log.add("createNotificationStream");
    serve(new RecordingNotificationPlane(log), notificationName);
    return notificationName;
}

void LoopbackMediaSender::destroyNotificationStream(const std::string& planeId)
{
    log.add("destroyNotificationStream " + planeId);
}

bool LoopbackMediaSender::waitForMediaSource()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Nothing here clears the connection again, so once this has returned true the plane getters
    // keep working.
    return m_connected.wait_for(lock, std::chrono::seconds(5), [&] { return m_connection ? true : false; });
}

namespace {

Ice::Identity plainIdentity(const std::string& name)
{
    Ice::Identity identity;
    identity.name = name;
    return identity;
}

} // namespace

MediaStream::IMediaPlanePrx LoopbackMediaSender::videoPlane() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection)
        throw std::runtime_error("the receiver has not connected the media source");
    // A proxy made from the connection sends over that same connection instead of opening a new
    // one. The unchecked cast makes no remote call, so a missing servant shows up at the first
    // real call.
    return MediaStream::IMediaPlanePrx::uncheckedCast(m_connection->createProxy(plainIdentity(videoName)));
}

MediaStream::INotificationPlanePrx LoopbackMediaSender::notificationPlane() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection)
        throw std::runtime_error("the receiver has not connected the media source");
    // One-way: notify returns without a reply, so a test needs a later two-way call to know it was
    // dispatched.
    return MediaStream::INotificationPlanePrx::uncheckedCast(
        m_connection->createProxy(plainIdentity(notificationName))->ice_oneway());
}

MediaStream::ICursorMediaPlanePrx LoopbackMediaSender::cursorPlane(const Ice::Identity& identity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection)
        throw std::runtime_error("the receiver has not connected the media source");
    return MediaStream::ICursorMediaPlanePrx::uncheckedCast(m_connection->createProxy(identity));
}

} // namespace MediaStreamTesting
