#include "utilities/UiThreadCallObserver.h"

#include "utilities/ThreadChecker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

namespace Utilities {
namespace {

using Clock = std::chrono::steady_clock;

// What the UI thread has done, as the observers on other threads see it.
std::atomic<std::uint64_t> g_uiCalls{0};
std::atomic<std::uint64_t> g_uiLoopWaits{0};
std::atomic<long> g_uiThread{0};
// The dispatcher whose waits are counted; touched on the UI thread only.
QAbstractEventDispatcher* g_watchedDispatcher = nullptr;

// Set while a NotWaiting of the thread lives.
thread_local bool t_notWaiting = false;

std::mutex g_mutex;
std::vector<UiThreadCallObserver::Finding> g_findings;
std::set<std::string> g_warnedAllowed;

long currentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// Whether the thread waits on a condition (a futex wait with a bit set, which is how a condition
// variable, a future and Ice's own wait for an answer block; a contended mutex waits without one,
// an event loop in poll, a sleep in nanosleep).
bool threadWaitsOnCondition(long thread)
{
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string address;
    std::string operation;
    if (!(syscall >> number >> address >> operation) || number != SYS_futex) {
        return false;
    }
    const long futexWaitBitset = 9;
    const long command = 0x7f;
    return (std::stol(operation, nullptr, 16) & command) == futexWaitBitset;
}

void watchUiLoop()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || dispatcher == g_watchedDispatcher) {
        return;
    }
    g_watchedDispatcher = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                     [] { g_uiLoopWaits.fetch_add(1, std::memory_order_relaxed); });
    QObject::connect(dispatcher, &QObject::destroyed, [] { g_watchedDispatcher = nullptr; });
}

void report(UiThreadCallObserver::Finding finding)
{
    const bool allowed = UiThreadCallObserver::allowedOperations().count(finding.operation) != 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Standard error, not the logger: this layer is below it, and the line is for the tests.
    if (allowed) {
        if (g_warnedAllowed.insert(finding.operation).second) {
            std::fprintf(stderr, "the UI thread still waits for the sender's %s (allowed for now), on %s\n",
                         finding.operation.c_str(), finding.proxy.c_str());
        }
        return;
    }
    std::fprintf(stderr, "the UI thread waited for the sender: two-way call %s on %s (%lld ms)\n",
                 finding.operation.c_str(), finding.proxy.c_str(), finding.waitedMs);
    g_findings.push_back(std::move(finding));
}

// One two-way call the UI thread began.
class CallWatch : public Ice::Instrumentation::InvocationObserver {
public:
    CallWatch(std::string operation, std::string proxy, std::uint64_t call, std::uint64_t loopWaits)
        : m_operation(std::move(operation)), m_proxy(std::move(proxy)), m_call(call), m_loopWaits(loopWaits),
          m_start(Clock::now())
    {
    }

    void attach() override {}
    // On the thread that received the answer (or the failure): the UI thread still in this call
    // is waiting for it.
    void detach() override
    {
        const long ui = g_uiThread.load();
        if (m_done.exchange(true) || currentThreadId() == ui) {
            return;
        }
        if (!stillWaiting(ui)) {
            return;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
        report(UiThreadCallObserver::Finding{m_operation, m_proxy, static_cast<long long>(waited)});
    }
    void failed(const std::string&) override {}
    void retried() override {}
    void userException() override {}
    Ice::Instrumentation::RemoteObserverPtr getRemoteObserver(const Ice::ConnectionInfoPtr&, const Ice::EndpointPtr&,
                                                              Ice::Int, Ice::Int) override
    {
        return nullptr;
    }
    Ice::Instrumentation::CollocatedObserverPtr getCollocatedObserver(const Ice::ObjectAdapterPtr&, Ice::Int,
                                                                      Ice::Int) override
    {
        return nullptr;
    }

private:
    // Whether the UI thread is still in this call, blocked. A quick answer may come before the
    // caller has gone to sleep for it: that is given a moment, so that a call is named whatever
    // the round trip.
    bool stillWaiting(long ui) const
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(2);
        for (;;) {
            if (g_uiCalls.load() != m_call || g_uiLoopWaits.load() != m_loopWaits) {
                return false;
            }
            if (threadWaitsOnCondition(ui)) {
                return true;
            }
            if (Clock::now() >= until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    const std::string m_operation;
    const std::string m_proxy;
    const std::uint64_t m_call;
    const std::uint64_t m_loopWaits;
    const Clock::time_point m_start;
    std::atomic<bool> m_done{false};
};

} // namespace

UiThreadCallObserver::NotWaiting::NotWaiting() : m_before(t_notWaiting)
{
    t_notWaiting = true;
}

UiThreadCallObserver::NotWaiting::~NotWaiting()
{
    t_notWaiting = m_before;
}

void UiThreadCallObserver::install(Ice::InitializationData& data)
{
#if TELVANE_THREAD_CHECKS
    if (!data.observer) {
        data.observer = new UiThreadCallObserver();
    }
#else
    static_cast<void>(data);
#endif
}

std::vector<UiThreadCallObserver::Finding> UiThreadCallObserver::takeFindings()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Finding> taken;
    taken.swap(g_findings);
    return taken;
}

std::string UiThreadCallObserver::describe(const std::vector<Finding>& findings)
{
    std::ostringstream text;
    for (const Finding& finding : findings) {
        text << "the UI thread waited " << finding.waitedMs << " ms for the sender's " << finding.operation << " on "
             << finding.proxy << "\n";
    }
    return text.str();
}

const std::set<std::string>& UiThreadCallObserver::allowedOperations()
{
    // None left: a road that still waits is named in a comment here while it is being made
    // asynchronous.
    static const std::set<std::string> kAllowed;
    return kAllowed;
}

Ice::Instrumentation::InvocationObserverPtr UiThreadCallObserver::getInvocationObserver(const Ice::ObjectPrx& proxy,
                                                                                        const std::string& operation,
                                                                                        const Ice::Context&)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (t_notWaiting || application == nullptr || QThread::currentThread() != application->thread() || !proxy ||
        !proxy->ice_isTwoway()) {
        return nullptr;
    }
    g_uiThread.store(currentThreadId());
    watchUiLoop();
    const std::uint64_t call = g_uiCalls.fetch_add(1) + 1;
    std::string text = Ice::identityToString(proxy->ice_getIdentity());
    if (!proxy->ice_getFacet().empty()) {
        text += " facet " + proxy->ice_getFacet();
    }
    return new CallWatch(operation, text, call, g_uiLoopWaits.load());
}

} // namespace Utilities
