/*
 * Answers each transport call from results set beforehand and records what was asked, so a test
 * can check lengths, options and closes afterwards. The calls are static functions without an
 * object of their own, so they reach the script through s_current, which the constructor sets
 * before installing the table. Sends and receives share transfer, which either takes the next
 * scripted step or blocks until a release or a close. Script, counters and queues are guarded by
 * the instance's mutex.
 */
#include "vessasocket/src/tests/testing/ScriptedTransport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>

namespace VessaSocketTesting {

namespace {

// Only the addresses of these bytes are used: they give sixteen distinct handles that are not
// null.
char g_slots[16];

// Bounds every wait of the stand-in, so that a test that forgets to release never hangs.
const std::chrono::seconds maxBlock(20);

// Leaves errno alone unless the step sets it, so a silent failure shows the caller whatever value
// an earlier call left.
ssize_t apply(const Step& step)
{
    if (step.setErrno) {
        errno = step.error;
    }
    return step.result;
}

} // namespace

ScriptedTransport* ScriptedTransport::s_current = 0;

// Until scripted otherwise, transfers that do not block return 0, connects succeed and starting
// succeeds.
ScriptedTransport::ScriptedTransport()
    : m_fallback(taken(0)), m_blocking(taken(0)), m_connect(taken(0)), m_released(false), m_startResult(0),
      m_running(false), m_refusedOption(-1), m_starts(0), m_stops(0)
{
    std::memset(&m_calls, 0, sizeof(m_calls));
    m_calls.send = &ScriptedTransport::send;
    m_calls.recv = &ScriptedTransport::recv;
    m_calls.connect = &ScriptedTransport::connect;
    m_calls.accept = &ScriptedTransport::accept;
    m_calls.close = &ScriptedTransport::close;
    m_calls.sockName = &ScriptedTransport::sockName;
    m_calls.peerName = &ScriptedTransport::peerName;
    m_calls.initialize = &ScriptedTransport::initialize;
    m_calls.shutdown = &ScriptedTransport::shutdown;
    m_calls.setsockopt = &ScriptedTransport::setsockopt;
    m_calls.socket = &ScriptedTransport::socket;
    s_current = this;
    IceVessaSocket::replaceTransportCalls(&m_calls);
}

// Any other name leaves the table as it was.
void ScriptedTransport::lackCall(const std::string& name)
{
    if (name == "vessasetsockopt") {
        m_calls.setsockopt = 0;
    } else if (name == "vessaShutdown") {
        m_calls.shutdown = 0;
    }
    IceVessaSocket::replaceTransportCalls(&m_calls);
}

ScriptedTransport::~ScriptedTransport()
{
    IceVessaSocket::replaceTransportCalls(0);
    s_current = 0;
}

vessaSocket_t ScriptedTransport::handle(int number)
{
    return reinterpret_cast<vessaSocket_t>(&g_slots[number]);
}

void ScriptedTransport::scriptNonBlocking(const std::vector<Step>& steps, const Step& fallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.assign(steps.begin(), steps.end());
    m_fallback = fallback;
}

// Clears an earlier release, so release() must come after this call to have an effect.
void ScriptedTransport::scriptBlocking(const Step& step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocking = step;
    m_released = false;
}

// Lets one blocking transfer through, since transfer clears the flag again. With no call waiting,
// the release is kept for the next one.
void ScriptedTransport::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

void ScriptedTransport::scriptConnect(const Step& step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connect = step;
}

void ScriptedTransport::queueAccepted(vessaSocket_t accepted)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepted.push_back(accepted);
    m_changed.notify_all();
}

void ScriptedTransport::scriptStart(int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startResult = result;
}

void ScriptedTransport::refuseOption(int option)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusedOption = option;
}

int ScriptedTransport::starts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

int ScriptedTransport::stops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stops;
}

std::vector<std::pair<int, int>> ScriptedTransport::options() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_options;
}

// Each attempt is counted, but only a scripted result of 0 marks the transport as running, which
// setsockopt and shutdown depend on.
int ScriptedTransport::initialize(void)
{
    ScriptedTransport& self = *s_current;
    std::lock_guard<std::mutex> lock(self.m_mutex);
    ++self.m_starts;
    self.m_running = self.m_startResult == 0;
    return self.m_startResult;
}

// Succeeds only when a successful start came before it; a second stop in a row returns -1 but
// still counts in stops().
int ScriptedTransport::shutdown(void)
{
    ScriptedTransport& self = *s_current;
    std::lock_guard<std::mutex> lock(self.m_mutex);
    ++self.m_stops;
    const bool wasRunning = self.m_running;
    self.m_running = false;
    return wasRunning ? 0 : -1;
}

// Only accepted options are recorded; a refused one leaves no trace in options().
int ScriptedTransport::setsockopt(int option, const int* value, int length)
{
    ScriptedTransport& self = *s_current;
    std::lock_guard<std::mutex> lock(self.m_mutex);
    if (!self.m_running || length != sizeof(int) || option == self.m_refusedOption) {
        return -1;
    }
    self.m_options.push_back(std::make_pair(option, *value));
    return 0;
}

// Every socket made here has the same handle, so their closes all add up under closes(handle(8)).
vessaSocket_t ScriptedTransport::socket(const struct sockaddr_in*, const vessaSocketConfiguration*)
{
    return handle(8);
}

// Connects count here too, since each one records a length of 0 beside the sends and receives.
int ScriptedTransport::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_lengths.size());
}

std::vector<size_t> ScriptedTransport::lengths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lengths;
}

int ScriptedTransport::closes(vessaSocket_t socket) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<vessaSocket_t, int>::const_iterator i = m_closes.find(socket);
    return i == m_closes.end() ? 0 : i->second;
}

// With steps taken(10) and failure(EAGAIN) and fallback taken(0), three non-blocking calls return
// 10, then -1 with EAGAIN, then 0, and 0 from there on. Sends and receives draw from the same
// queue, so their relative order decides who gets which step.
ssize_t ScriptedTransport::transfer(vessaSocket_t socket, size_t length, int flags)
{
    ScriptedTransport& self = *s_current;
    std::unique_lock<std::mutex> lock(self.m_mutex);
    self.m_lengths.push_back(length);
    if ((flags & VESSA_MSG_DONTWAIT) != 0) {
        Step step = self.m_fallback;
        if (!self.m_steps.empty()) {
            step = self.m_steps.front();
            self.m_steps.pop_front();
        }
        return apply(step);
    }
    self.m_changed.wait_for(lock, maxBlock, [&] { return self.m_released || self.m_closes[socket] > 0; });
    // A close wins over a release that arrives at the same time. Both a close and a wait that ran
    // out return -1 with errno untouched.
    if (self.m_closes[socket] > 0 || !self.m_released) {
        return -1;
    }
    self.m_released = false;
    const Step step = self.m_blocking;
    return apply(step);
}

ssize_t ScriptedTransport::send(vessaSocket_t socket, const void*, size_t length, int flags, const struct sockaddr_in*)
{
    return transfer(socket, length, flags);
}

ssize_t ScriptedTransport::recv(vessaSocket_t socket, void* buffer, size_t length, int flags, struct sockaddr_in*)
{
    // The scripted count is not cut to length, so a test must not script more bytes than the
    // caller's buffer holds.
    const ssize_t n = transfer(socket, length, flags);
    if (n > 0) {
        std::memset(buffer, 0xAB, static_cast<size_t>(n));
    }
    return n;
}

int ScriptedTransport::connect(vessaSocket_t, const struct sockaddr_in*)
{
    ScriptedTransport& self = *s_current;
    std::lock_guard<std::mutex> lock(self.m_mutex);
    self.m_lengths.push_back(0);
    return static_cast<int>(apply(self.m_connect));
}

// A queued handle is returned even if the listener is already closed; 0 means that the listener
// closed or the wait ran out with nothing queued.
vessaSocket_t ScriptedTransport::accept(vessaSocket_t listener, struct sockaddr_in*, int)
{
    ScriptedTransport& self = *s_current;
    std::unique_lock<std::mutex> lock(self.m_mutex);
    self.m_changed.wait_for(lock, maxBlock, [&] { return !self.m_accepted.empty() || self.m_closes[listener] > 0; });
    if (self.m_accepted.empty()) {
        return 0;
    }
    vessaSocket_t accepted = self.m_accepted.front();
    self.m_accepted.pop_front();
    return accepted;
}

// Counts every close, so a test can detect a double one, which gets -1. The count is never reset:
// blocking transfers on a closed handle keep failing for the life of the object.
int ScriptedTransport::close(vessaSocket_t socket)
{
    ScriptedTransport& self = *s_current;
    std::lock_guard<std::mutex> lock(self.m_mutex);
    const int before = self.m_closes[socket]++;
    self.m_changed.notify_all();
    return before == 0 ? 0 : -1;
}

int ScriptedTransport::sockName(vessaSocket_t, struct sockaddr_in* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_port = htons(4061);
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return 0;
}

// Reports the same fixed address as sockName, so both ends of a connection look alike.
int ScriptedTransport::peerName(vessaSocket_t socket, struct sockaddr_in* address)
{
    return sockName(socket, address);
}

} // namespace VessaSocketTesting
