#pragma once

// A stand-in for the transport library's calls whose results a test scripts, for failures a real
// network cannot be made to produce on demand (an interrupted call, no buffers, an error number
// left over from before). Installed for the lifetime of the object; one at a time. Every member
// is thread-safe.
#include "vessasocket/src/TransportCalls.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VessaSocketTesting {

// One scripted result: the return value and, when setErrno, the errno the call leaves.
struct Step {
    ssize_t result;
    int error;
    bool setErrno;
};

inline Step taken(ssize_t bytes)
{
    return Step{bytes, 0, false};
}
inline Step failure(int error)
{
    return Step{-1, error, true};
}
// Fails without touching errno, as the library does for a handle it does not know.
inline Step silentFailure()
{
    return Step{-1, 0, false};
}

class ScriptedTransport {
public:
    ScriptedTransport();
    ~ScriptedTransport();

    // A handle value for a fake socket (number 0..15).
    static vessaSocket_t handle(int number);

    // Non-blocking send and receive calls take the steps in turn, then the fallback forever.
    void scriptNonBlocking(const std::vector<Step>& steps, const Step& fallback);
    // A blocking send or receive waits until release() (then returns step) or until its socket is
    // closed (then fails silently).
    void scriptBlocking(const Step& step);
    void release();
    // Every connect call returns step.
    void scriptConnect(const Step& step);
    // The next accept returns this handle at once; later ones block until the listener closes.
    void queueAccepted(vessaSocket_t accepted);

    // vessaInitialize returns result; vessasetsockopt refuses option refusedOption, and every
    // option while the transport has not started (as the library does).
    void scriptStart(int result);
    void refuseOption(int option);
    // A transport build without the call ("vessasetsockopt" or "vessaShutdown"): its entry is null.
    void lackCall(const std::string& name);
    int starts() const;
    int stops() const;
    // Options set, in order, as (option, value).
    std::vector<std::pair<int, int>> options() const;

    int calls() const;
    std::vector<size_t> lengths() const;
    int closes(vessaSocket_t socket) const;

private:
    static ScriptedTransport* s_current;
    static ssize_t transfer(vessaSocket_t socket, size_t length, int flags);
    static ssize_t send(vessaSocket_t, const void*, size_t, int, const struct sockaddr_in*);
    static ssize_t recv(vessaSocket_t, void*, size_t, int, struct sockaddr_in*);
    static int connect(vessaSocket_t, const struct sockaddr_in*);
    static vessaSocket_t accept(vessaSocket_t, struct sockaddr_in*, int);
    static int close(vessaSocket_t);
    static int initialize(void);
    static int shutdown(void);
    static int setsockopt(int, const int*, int);
    static vessaSocket_t socket(const struct sockaddr_in*, const vessaSocketConfiguration*);
    static int sockName(vessaSocket_t, struct sockaddr_in*);
    static int peerName(vessaSocket_t, struct sockaddr_in*);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    IceVessaSocket::TransportCalls m_calls;
    std::deque<Step> m_steps;
    Step m_fallback;
    Step m_blocking;
    Step m_connect;
    bool m_released;
    int m_startResult;
    bool m_running;
    int m_refusedOption;
    int m_starts;
    int m_stops;
    std::vector<std::pair<int, int>> m_options;
    std::deque<vessaSocket_t> m_accepted;
    std::map<vessaSocket_t, int> m_closes;
    std::vector<size_t> m_lengths;
};

} // namespace VessaSocketTesting
