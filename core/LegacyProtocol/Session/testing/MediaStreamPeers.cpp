/*
 * Plays a sender's video, cursor and notification streams: servants take the receiver's calls, and
 * the send methods push data back over the connection those calls came in on. The servants report
 * to one hit(), which records the call, remembers the connection and applies the failures and
 * holds a test has set up. serveStream registers the servants and notes each stream's id, which
 * receiverPlane later uses to address the receiver's object. Sending therefore throws until hit()
 * has seen a call with a connection. One mutex guards the shared state.
 */
#include "core/LegacyProtocol/Session/testing/MediaStreamPeers.h"

#include <ICursorMediaPlane.h>
#include <ICursorSignalingPlane.h>
#include <IMediaPlane.h>
#include <IMediaSource.h>
#include <INotificationPlane.h>
#include <INotificationSignalingPlane.h>
#include <IVideoSignalingPlane.h>

#include <chrono>

namespace SenderSimulator {
namespace {

const char kCategory[] = "StreamControl";

// Holds a reference to its owner, so the MediaStreamPeers must outlive the servants the adapter
// keeps. The kind is the prefix of the recorded names, as in "video.start".
template <typename Base> class PlanePeer : public Base {
public:
    PlanePeer(MediaStreamPeers& owner, std::string kind) : m_owner(owner), m_kind(std::move(kind)) {}
    // Ice's checkedCast asks this question, so a refused kind makes the cast yield null although
    // the servant would still take calls.
    bool ice_isA(const std::string& id, const Ice::Current& c) const override
    {
        return !m_owner.typeRefused(m_kind) && Base::ice_isA(id, c);
    }

protected:
    void hit(const Ice::Current& c) { m_owner.hit(m_kind, c); }

private:
    MediaStreamPeers& m_owner;
    const std::string m_kind;
};

// Arguments are dropped; the record holds the kind and operation only, so setQuality appears as
// "video.setQuality" whatever the value.
class VideoPlanePeer : public PlanePeer<MediaStream::IVideoSignalingPlane> {
public:
    using PlanePeer::PlanePeer;
    void start(const Ice::Current& c) override { hit(c); }
    void stop(const Ice::Current& c) override { hit(c); }
    void pause(const Ice::Current& c) override { hit(c); }
    void resume(const Ice::Current& c) override { hit(c); }
    void setQuality(Ice::Int, const Ice::Current& c) override { hit(c); }
    void setFramerate(Ice::Float, const Ice::Current& c) override { hit(c); }
    void setCaptureRate(Ice::Float, const Ice::Current& c) override { hit(c); }
    void forceIntraFrame(const Ice::Current& c) override { hit(c); }
    void setLens(const Ice::Current& c) override { hit(c); }
    std::string getStreamProperties(const Ice::Current& c) override { return hit(c), "simulated"; }
};

class CursorPlanePeer : public PlanePeer<MediaStream::ICursorSignalingPlane> {
public:
    using PlanePeer::PlanePeer;
    void start(const Ice::Current& c) override { hit(c); }
    void stop(const Ice::Current& c) override { hit(c); }
    void pause(const Ice::Current& c) override { hit(c); }
    void resume(const Ice::Current& c) override { hit(c); }
};

class NotificationPlanePeer : public PlanePeer<MediaStream::INotificationSignalingPlane> {
public:
    using PlanePeer::PlanePeer;
    void start(const Ice::Current& c) override { hit(c); }
    void stop(const Ice::Current& c) override { hit(c); }
};

// Has the kind "source", apart from "video": its call is recorded as "source.connect", and
// refusing the type of "video" does not affect it.
class SourcePeer : public PlanePeer<MediaStream::IMediaSource> {
public:
    using PlanePeer::PlanePeer;
    void connect(const Ice::Current& c) override { hit(c); }
};

} // namespace

MediaStreamPeers::MediaStreamPeers()
{
    m_ids = {{"video", "video-plane"}, {"cursor", "cursor-plane"}, {"notification", "notification-plane"}};
}

MediaStreamPeers::~MediaStreamPeers()
{
    // Wakes dispatch threads still held in hit(), which could otherwise sit there for up to 20
    // seconds.
    releaseHeld();
}

void MediaStreamPeers::setStreamIds(std::string video, std::string cursor, std::string notification)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ids = {{"video", std::move(video)}, {"cursor", std::move(cursor)}, {"notification", std::move(notification)}};
}

std::string MediaStreamPeers::streamId(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_ids.find(kind);
    // An unknown kind gives an empty string, not an error.
    return it == m_ids.end() ? std::string() : it->second;
}

void MediaStreamPeers::failWith(const std::string& call, std::function<void()> thrower)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one failure is kept: a second failWith replaces the first. It is not used up, so each
    // later call of that name, such as "cursor.start", fails until it is replaced.
    m_failCall = call;
    m_thrower = std::move(thrower);
}

void MediaStreamPeers::wrongType(const std::string& kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wrongType.insert(kind);
}

void MediaStreamPeers::clearWrongTypes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wrongType.clear();
}

void MediaStreamPeers::hold(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held.insert(call);
    // The flag may still be true from an earlier release, and then the wait in hit() would end at
    // once.
    m_released = false;
}

void MediaStreamPeers::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        // Emptying the set lets later calls pass without waiting; the flag frees those already
        // waiting. Both cover all held calls, not a single one.
        m_held.clear();
    }
    m_changed.notify_all();
}

std::vector<std::string> MediaStreamPeers::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::size_t MediaStreamPeers::count(const std::string& call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& c : m_calls) {
        n += c == call ? 1 : 0;
    }
    return n;
}

bool MediaStreamPeers::waitForCall(const std::string& call, std::size_t wanted, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Looks at the whole history, so calls from before the wait count. It can return true while
    // the call is still held, since hit() records and notifies before it waits.
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
        std::size_t n = 0;
        for (const auto& c : m_calls) {
            n += c == call ? 1 : 0;
        }
        return n >= wanted;
    });
}

void MediaStreamPeers::hit(const std::string& kind, const Ice::Current& c)
{
    const std::string call = kind + "." + c.operation;
    std::function<void()> thrower;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        // A call made within the process can come without a connection; the one known before is
        // then kept.
        if (c.con) {
            m_connection = c.con;
        }
        if (call == m_failCall) {
            // Copied under the lock and run after it is released, so the thrower may itself use
            // this object. It is chosen on arrival: changing the failure while the call is held
            // does not alter this call's outcome.
            thrower = m_thrower;
        }
        // Must come before the wait below, or a test waiting for a held call would not see it
        // arrive.
        m_changed.notify_all();
        if (m_held.count(call)) {
            // Waiting gives up the mutex, so other calls and releaseHeld can go on. After 20
            // seconds the call continues as if released.
            m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_released; });
        }
    }
    if (thrower) {
        thrower();
    }
}

bool MediaStreamPeers::typeRefused(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wrongType.count(kind) != 0;
}

void MediaStreamPeers::serveStream(const std::string& kind, const std::string& id, const Ice::Current& c)
{
    Ice::Identity identity;
    identity.category = kCategory;
    identity.name = id;
    try {
        if (kind == "video") {
            c.adapter->add(new VideoPlanePeer(*this, "video"), identity);
            Ice::Identity source = identity;
            // The source sits beside the plane in the same category under a prefixed name: id
            // "video-plane" gives "MediaSourcevideo-plane". If adding the plane throws, the source
            // is not added either.
            source.name = "MediaSource" + id;
            c.adapter->add(new SourcePeer(*this, "source"), source);
        } else if (kind == "cursor") {
            c.adapter->add(new CursorPlanePeer(*this, "cursor"), identity);
        } else {
            // Any kind other than "video" and "cursor" ends up here and is served as a
            // notification plane.
            c.adapter->add(new NotificationPlanePeer(*this, "notification"), identity);
        }
    } catch (const Ice::Exception&) {
        // An id the adapter refuses, or one served already (a stream made again): the sender's
        // objects of before answer.
    }
    // Locked only now, so the adapter is not called under the mutex. The id is noted even when the
    // adapter refused the add, because a stream made again must still be addressable.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_served[kind] = id;
}

// The proxy is bound to the connection the receiver opened, so no new connection to it is made.
// The receiver's object is addressed by the stream's id alone, without the category used for the
// sender's side.
Ice::ObjectPrx MediaStreamPeers::receiverPlane(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection) {
        throw Ice::ObjectNotExistException(__FILE__, __LINE__);
    }
    Ice::Identity identity;
    const auto it = m_served.find(kind);
    identity.name = it == m_served.end() ? std::string() : it->second;
    // The limit of 5000 ms keeps a send from blocking a test for good when the receiver does not
    // answer.
    return m_connection->createProxy(identity)->ice_invocationTimeout(5000);
}

void MediaStreamPeers::sendCursorShape(const Cursors::ICursorShapeData& shape)
{
    // An unchecked cast asks the receiver nothing beforehand, so a missing or wrong object shows
    // up only in the call itself.
    MediaStream::ICursorMediaPlanePrx::uncheckedCast(receiverPlane("cursor"))->sendData(shape);
}

void MediaStreamPeers::sendCursorPosition(short x, short y)
{
    MediaStream::ICursorMediaPlanePrx::uncheckedCast(receiverPlane("cursor"))->sendPosition(x, y);
}

void MediaStreamPeers::notify(int reason, const std::string& text)
{
    MediaStream::INotificationPlanePrx::uncheckedCast(receiverPlane("notification"))->notify(reason, text);
}

void MediaStreamPeers::sendVideo(const std::vector<Ice::Long>& generation, Ice::Byte sliceIndex, Ice::Byte slices,
                                 const std::vector<Ice::Byte>& data)
{
    // Slice index and count go out as given, without a check against each other, so a test can
    // send incomplete or odd sequences too.
    MediaStream::IMediaPlanePrx::uncheckedCast(receiverPlane("video"))
        ->sendData(MediaStream::StreamSequence(generation), sliceIndex, slices, MediaStream::MediaData(data));
}

} // namespace SenderSimulator
