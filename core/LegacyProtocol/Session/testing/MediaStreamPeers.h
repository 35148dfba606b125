#pragma once

#include <ICursorShapeData.h>
#include <Ice/Ice.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The sender's side of the media streams its stream control creates: per stream the signaling
// plane ("video", "cursor", "notification") and, for video, the media source ("source"), served in
// the stream control's category under the stream's id ("MediaSource" and the id for the source).
// Every dispatch is recorded as "kind.operation". The receiver's planes are reached back over the
// connection its calls arrived on, as a sender pushes its streams.
//
// Scripts: the ids the next streams get (hostile ones included), a failure thrown from one
// "kind.operation", a kind whose objects are of another type (a failed remote type check), and a
// kind whose dispatches are held until released (a sender that does not answer).
namespace SenderSimulator {

class MediaStreamPeers {
public:
    MediaStreamPeers();
    ~MediaStreamPeers();

    void setStreamIds(std::string video, std::string cursor, std::string notification);
    std::string streamId(const std::string& kind) const;
    void failWith(const std::string& call, std::function<void()> thrower);
    void wrongType(const std::string& kind);
    void clearWrongTypes();
    // Holds every dispatch of call until releaseHeld (or the destructor).
    void hold(const std::string& call);
    void releaseHeld();

    std::vector<std::string> calls() const;
    std::size_t count(const std::string& call) const;
    bool waitForCall(const std::string& call, std::size_t count = 1, int limitMs = 20000) const;

    // Into the receiver's planes, two-way; Ice failures reach the caller.
    void sendCursorShape(const Cursors::ICursorShapeData& shape);
    void sendCursorPosition(short x, short y);
    void notify(int reason, const std::string& text);
    void sendVideo(const std::vector<Ice::Long>& generation, Ice::Byte sliceIndex, Ice::Byte slices,
                   const std::vector<Ice::Byte>& data);
    // The receiver's plane of a kind, by id, over the connection of the receiver's calls.
    Ice::ObjectPrx receiverPlane(const std::string& kind) const;

    // For the servants.
    void hit(const std::string& kind, const Ice::Current& c);
    bool typeRefused(const std::string& kind) const;
    // Serves the stream's planes (kind "video" also its media source) under id on the adapter of c.
    void serveStream(const std::string& kind, const std::string& id, const Ice::Current& c);

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::string, std::string> m_ids;
    std::map<std::string, std::string> m_served;
    std::vector<std::string> m_calls;
    std::string m_failCall;
    std::function<void()> m_thrower;
    std::set<std::string> m_wrongType;
    std::set<std::string> m_held;
    bool m_released = false;
    Ice::ConnectionPtr m_connection;
};

} // namespace SenderSimulator
