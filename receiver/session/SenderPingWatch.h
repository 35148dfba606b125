#pragma once

#include <Ice/Proxy.h>
#include <IceUtil/Handle.h>

#include <chrono>
#include <mutex>

namespace Receiver {

// The sender's answers to pings, kept like a record of its sync pulses: until the sender's first
// pulse the connection is judged by how long ago the sender last answered. One ping is
// outstanding at a time and nobody waits for it longer than the bound check() is given, so a
// sender that stops answering (a stopped process keeps its sockets open, and a connection
// time-out covers only I/O under way) turns late and then lost like one that stopped pulsing,
// and never holds up the thread that asks.
//
// Threads: check() and reset() from any thread; the answers arrive on Ice's client threads.
class SenderPingWatch {
public:
    SenderPingWatch();
    ~SenderPingWatch();
    SenderPingWatch(const SenderPingWatch&) = delete;
    SenderPingWatch& operator=(const SenderPingWatch&) = delete;

    // The sender's state as Utilities::SyncPulseTime::status() gives it (0 ok, 1 warning, 2 error,
    // one late check forgiven), the age counted from its last answer; the first check counts as an
    // answer. When no ping is outstanding it starts one, with the error threshold as its invocation
    // time-out, and waits at most `wait` for its answer. Throws the Ice exception a ping failed
    // with, once; the next check pings again.
    int check(const Ice::ObjectPrx& sender, int warningMs, int errorMs, std::chrono::milliseconds wait);
    // Forgets the answers and cancels a ping still outstanding.
    void reset();

private:
    class Answers;
    IceUtil::Handle<Answers> current();

    std::mutex m_mutex;
    IceUtil::Handle<Answers> m_answers;
};

} // namespace Receiver
