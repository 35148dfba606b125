/*
 * Runs each body on a detached pthread and sends log lines to the calling thread's own log, a
 * shared log or the attached observers. A process-wide map from OS thread id to state ties these
 * together: threadMain enters the thread before its body starts and erases it afterwards, and logf
 * finds the caller's log through it. The constructor holds the map's mutex until the new thread
 * has posted its semaphore, so the body's first log call waits until construction is over. The
 * same semaphore later wakes the callers of waitFinished().
 */
#include "mediaStream/Crell/Thread.h"

#include "mediaStream/Crell/ICrellLogObserver.h"
#include "mediaStream/Crell/Log.h"
#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/Semaphore.h"
#include "mediaStream/Crell/StringUtilities.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <list>
#include <map>

namespace Crell {

namespace {

constexpr int kBufferSize = 5000;

unsigned long currentOsId()
{
    return static_cast<unsigned long>(pthread_self());
}

// Turns a thread name such as "a:b c" into the file name "a_b_c.txt"; Log refuses names with white
// space, which thread names may contain.
std::string logNameFor(const std::string& threadName)
{
    std::string name = threadName + ".txt";
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            c = '_';
    }
    return name;
}

// The process-wide state of the thread class. Never destroyed: detached threads may still log
// while the process exits.
struct Globals {
    // Guards threads. A new thread's own insertion is covered by its creator, which holds this
    // mutex meanwhile.
    Mutex mutex{"unnamed"};
    std::map<unsigned long, Thread::State*> threads;
    Log log{"NonThread.txt"};
    // True sends lines to the log files, false to the observers; atomic because writeLine reads it
    // without a lock.
    std::atomic<bool> crellLog{true};
    Mutex observerMutex{"unnamed"};
    std::list<ICrellLogObserver*> observers;
};

Globals& globals()
{
    static Globals* instance = new Globals;
    return *instance;
}

} // namespace

struct Thread::State {
    explicit State(const std::string& name) : log(logNameFor(name)), semaphore(name) {}

    unsigned long osId = 0;
    Priority priority = PriorityNormal;
    Body body = nullptr;
    void* argument = nullptr;
    bool firstLine = true;
    bool messageBoxOnError = true;
    Log log;
    std::string name;
    Mutex mutex{"unnamed"};
    Semaphore semaphore;
    // Callers blocked in waitFinished(), counted under mutex so that the ending thread knows how
    // many posts to make.
    int waiters = 0;
    std::string errorMessage;
    pthread_t running{};
    bool isRunning = false;
    // Keeps the state alive until the body's thread has left it.
    std::shared_ptr<State> self;

    void reportError(const char* kind, const std::string& message);
};

// Runs on the body's thread before isRunning is cleared, so a caller back from waitFinished()
// finds the message in place. A failing log is ignored so that the message is still stored and
// printed.
void Thread::State::reportError(const char* kind, const std::string& message)
{
    try {
        log("%s: %s", kind, message.c_str());
    } catch (...) {
    }
    {
        Mutex::Guard guard(mutex);
        errorMessage = std::string(kind) + ": " + message;
    }
    std::printf("Thread \"%s\":\n%s", name.c_str(), message.c_str());
    std::fflush(stdout);
}

namespace {

// An exception that escaped a pthread's start function would end the process, so the last handler
// takes whatever the typed ones miss.
void runBody(Thread::State& state)
{
    try {
        state.body(state.argument);
    } catch (const std::string& text) {
        state.reportError("std::string exception", text);
    } catch (const char* text) {
        state.reportError("Const char* exception", text ? text : "");
    } catch (void* pointer) {
        state.reportError("Void* exception", stringf("%lu", reinterpret_cast<unsigned long>(pointer)));
    } catch (unsigned int value) {
        state.reportError("Unsigned int exception", stringf("%u", value));
    } catch (...) {
        state.reportError("Unknown exception", "No description available.");
    }
}

void* threadMain(void* argument)
{
    std::shared_ptr<Thread::State> state;
    // Taking over self gives this function its own hold on the state, so the owner may destroy the
    // Thread object while the last steps below still run. It also ends the state's ownership of
    // itself, which would otherwise keep it allocated for good.
    state.swap(static_cast<Thread::State*>(argument)->self);
    state->osId = currentOsId();
    // The creator holds the map's mutex until the semaphore below is posted.
    globals().threads[state->osId] = state.get();
    // Ends the constructor's wait. No waitFinished() can take this post, since the object is still
    // under construction.
    state->semaphore.post();

    runBody(*state);

    {
        // The entry goes before isRunning is cleared, so the name is free again by the time
        // waitFinished() returns.
        Mutex::Guard guard(globals().mutex);
        globals().threads.erase(state->osId);
    }
    int waiters = 0;
    {
        Mutex::Guard guard(state->mutex);
        // Clearing the flag and taking the count under one lock leaves no waiter behind: a caller
        // that locked earlier is counted and gets a post, a later one sees false and returns. With
        // three counted, three posts follow.
        state->isRunning = false;
        waiters = state->waiters;
        state->waiters = 0;
    }
    state->semaphore.post(static_cast<unsigned long>(waiters));
    return nullptr;
}

void writeLine(const char* text)
{
    Globals& g = globals();
    Thread::State* thread = nullptr;
    {
        // The pointer found here stays valid after the guard is gone, because a thread's entry is
        // erased only by that thread, once its body is over.
        Mutex::Guard guard(g.mutex);
        const auto found = g.threads.find(currentOsId());
        if (found != g.threads.end())
            thread = found->second;
    }
    try {
        if (!g.crellLog) {
            // Held through the calls below, so a detach() on another thread returns only after a
            // delivery in progress has ended. Without observers the line is dropped.
            Mutex::Guard guard(g.observerMutex);
            if (g.observers.empty())
                return;
            std::string line = "MORVEL: ";
            if (thread)
                line += thread->name + ", ";
            line += text;
            // Observers get the line without its final newline: "x\n" logged by thread T arrives
            // as "MORVEL: T, x".
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            for (ICrellLogObserver* observer : g.observers)
                observer->onCrellLogLine(line.c_str());
        } else if (thread) {
            // Only the thread itself touches its first-line flag.
            if (thread->firstLine) {
                // Cleared before the header is written, so a header whose write throws is not
                // tried again.
                thread->firstLine = false;
                thread->log("%s\nLog file for Crell Thread \"%s\" (OS id = %lu)\n", Log::getDirectory().c_str(),
                            thread->name.c_str(), thread->osId);
            }
            // The text is already formatted; passing it through "%s" keeps percent signs in it
            // from being read as conversions.
            thread->log("%s", text);
        } else {
            g.log("[%lu] %s", currentOsId(), text);
        }
    } catch (...) {
        // A log that cannot be written must not take its caller down.
    }
}

void formatAndWrite(bool print, const char* format, va_list arguments)
{
    char buffer[kBufferSize];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (length < 0)
        return;
    // The note goes to the shared log, whichever thread called; the first 4999 characters are then
    // printed and written as usual.
    if (length > kBufferSize - 1) {
        try {
            globals().log(print ? "Crell::Thread::plogf(...): Format error; possibly too many characters."
                                : "Crell::Thread::logf(...): Format error; possibly too many characters.");
        } catch (...) {
        }
    }
    if (print) {
        std::printf("%s", buffer);
        std::fflush(stdout);
    }
    writeLine(buffer);
}

} // namespace

Thread::Thread(const std::string& name, Body body, void* argument) : m_name(name)
{
    if (name.empty())
        throw std::string("Crell::Thread: The name is empty.");
    Globals& g = globals();
    // Held until the constructor ends, so two threads cannot both pass the uniqueness check with
    // one name.
    Mutex::Guard mapGuard(g.mutex);
    for (const auto& entry : g.threads) {
        if (entry.second->name == name)
            throw stringf("Crell::Thread: The name \"%s\" is not unique.", name.c_str());
    }
    m_state = std::make_shared<State>(name);
    m_state->name = name;
    m_state->body = body;
    m_state->argument = argument;
    Mutex::Guard stateGuard(m_state->mutex);
    // Set before the thread exists, because threadMain gets only a raw pointer and takes its
    // ownership from here. If creation fails nobody takes it, hence the reset on that path.
    m_state->self = m_state;
    m_state->isRunning = true;
    pthread_t handle;
    if (pthread_create(&handle, nullptr, threadMain, m_state.get()) != 0) {
        m_state->self.reset();
        m_state->isRunning = false;
        throw std::string("Crell::Thread: Failed to create the thread.");
    }
    m_state->running = handle;
    pthread_detach(handle);
    // Returning earlier would release the map's mutex while the new thread may still be inserting
    // its entry.
    m_state->semaphore.wait();
}

Thread::~Thread()
{
    // Only reports and does not wait; a body still running keeps the state alive through its own
    // reference.
    if (isRunning())
        std::printf("Crell::Thread still has a valid object during destruction.\n");
}

bool Thread::isRunning() const
{
    Mutex::Guard guard(m_state->mutex);
    return m_state->isRunning;
}

std::string Thread::getErrorMessage() const
{
    Mutex::Guard guard(m_state->mutex);
    return m_state->errorMessage;
}

void Thread::waitFinished()
{
    {
        Mutex::Guard guard(m_state->mutex);
        if (!m_state->isRunning)
            return;
        ++m_state->waiters;
    }
    // Waits with the mutex released, since the ending thread needs it to clear isRunning and read
    // the count.
    m_state->semaphore.wait();
}

void Thread::setPriority(Priority priority)
{
    Mutex::Guard guard(m_state->mutex);
    if (!m_state->isRunning)
        throw std::string("Crell::Thread::setPriority: Thread is already terminated.");
    m_state->priority = priority;
}

Thread::Priority Thread::getPriority() const
{
    Mutex::Guard guard(m_state->mutex);
    return m_state->priority;
}

void Thread::setAffinityMask(unsigned long)
{
    if (!isRunning())
        throw std::string("Crell::Thread::setAffinityMask: Thread is already terminated.");
}

void Thread::showMessageBoxOnError(bool flag)
{
    Mutex::Guard guard(m_state->mutex);
    m_state->messageBoxOnError = flag;
}

void Thread::sleep(unsigned long ms)
{
    struct timespec interval;
    interval.tv_sec = static_cast<time_t>(ms / 1000);
    interval.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // When a signal interrupts it, nanosleep stores the time left in interval, so the retry sleeps
    // just the remainder. For 1500 ms the first request is 1 s and 500,000,000 ns.
    while (nanosleep(&interval, &interval) != 0) {
    }
}

void Thread::microSleep(unsigned long us)
{
    struct timespec interval;
    interval.tv_sec = static_cast<time_t>(us / 1000000);
    interval.tv_nsec = static_cast<long>(us % 1000000) * 1000L;
    while (nanosleep(&interval, &interval) != 0) {
    }
}

void Thread::setProcessAffinityMask(unsigned long)
{
    std::printf("Crell::setProcessAffinityMask: Not implementd on this platform.");
}

void Thread::logf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatAndWrite(false, format, arguments);
    va_end(arguments);
}

void Thread::plogf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatAndWrite(true, format, arguments);
    va_end(arguments);
}

void Thread::setNoLogFlush()
{
    Globals& g = globals();
    Mutex::Guard guard(g.mutex);
    // Affects the calling thread's own log; a caller without an entry leaves a note in the shared
    // log and changes nothing.
    const auto found = g.threads.find(currentOsId());
    if (found == g.threads.end()) {
        try {
            g.log("setNoLogFlush: Can't find thread[%lu]", currentOsId());
        } catch (...) {
        }
        return;
    }
    found->second->log.setNoFlush();
}

void Thread::attach(ICrellLogObserver* observer)
{
    Globals& g = globals();
    Mutex::Guard guard(g.observerMutex);
    // Null and repeated observers are ignored, so an observer gets a line once and a single
    // detach() removes it.
    if (observer && std::find(g.observers.begin(), g.observers.end(), observer) == g.observers.end())
        g.observers.push_back(observer);
}

void Thread::detach(ICrellLogObserver* observer)
{
    Globals& g = globals();
    Mutex::Guard guard(g.observerMutex);
    const auto found = std::find(g.observers.begin(), g.observers.end(), observer);
    if (found != g.observers.end())
        g.observers.erase(found);
}

void Thread::enableCrellLog()
{
    globals().crellLog = true;
}

void Thread::disableCrellLog()
{
    globals().crellLog = false;
}

} // namespace Crell
