#include "transport/tests/testing/TransportFixture.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/log/logConfigurator.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/timer/timerService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace VessaTesting {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;
// Written before the output is installed, read after.
void (*g_previous)(const char*) = nullptr;
// Captures alive; the output passes lines on to the previous one while there are none.
std::atomic<int> g_captures{0};

void captureLine(const char* text)
{
    if (g_captures.load() == 0) {
        if (g_previous != nullptr) {
            g_previous(text);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(text);
}

} // namespace

void LogCapture::install()
{
    coreServicesEnsureInstalled();
    // Installed again only after the table was filled afresh, which no running library does.
    if (boostrapped_osif.core_log_message != captureLine) {
        g_previous = boostrapped_osif.core_log_message;
        boostrapped_osif.core_log_message = captureLine;
    }
}

LogCapture::LogCapture()
{
    install();
    clear();
    g_captures.fetch_add(1);
}

LogCapture::~LogCapture()
{
    g_captures.fetch_sub(1);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

bool LogCapture::contains(const std::string& text) const
{
    return count(text) > 0;
}

size_t LogCapture::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<size_t>(std::count_if(
        g_lines.begin(), g_lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
}

void TransportTest::SetUp()
{
    ASSERT_EQ(noapiMempoolInitialize(), 0);
    ASSERT_EQ(initializeApiProviders(), 0);
    // The core applies the default log levels once its modules have started; the module tests
    // start none, so they take the levels here.
    static module_api_t configurator = {"log_configurator"};
    ASSERT_EQ(init_log_configurator(&configurator), 0);
}

namespace {

// Static, so that an alarm arriving after the bounded wait writes to live memory.
std::atomic<unsigned> g_drainAlarms{0};

void markFired(group_t*, void*, group_timer_t*, void*)
{
    g_drainAlarms.fetch_add(1);
}

} // namespace

// Without a core there is no shutdown gate around timer callbacks: an alarm that was already
// under way when a test removed its flows could still be looking its flow up while the providers
// go. The "Timer" thread runs alarms one after another, so once a fresh alarm has run, every
// earlier one has finished.
void TransportTest::drainTimerThread()
{
    timer_api_t* timers = static_cast<timer_api_t*>(getApiProvider(API_TIMER));
    if (timers == nullptr) {
        return;
    }
    group_t* group = timers->addTimerGroup(TIMER_UNIT_MILLISECONDS, nullptr, timerGroupDescriptor_t{});
    if (group == nullptr) {
        return;
    }
    const unsigned before = g_drainAlarms.load();
    group_timer_t* timer = timers->addTimer(group, "drain", markFired, 0);
    if (timer != nullptr) {
        timers->armTimer(timer, 1, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (g_drainAlarms.load() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    timers->removeTimerGroup(group);
}

void TransportTest::TearDown()
{
    drainTimerThread();
    EXPECT_EQ(deleteApiProviders(), 0);
    EXPECT_EQ(noapiMempoolShutdown(), 0);
}

void TransportTest::openCategory(unsigned long long id)
{
    log_api_t* log = logApiGet();
    ASSERT_NE(log, nullptr);
    log->setCategoryLevel(id, 6);
    log->setCategoryEnabled(id, 1);
}

} // namespace VessaTesting
