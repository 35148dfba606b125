#include "transport/tests/testing/TransportFixture.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <algorithm>
#include <mutex>

namespace VessaTesting {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;
void (*g_previous)(const char*) = nullptr;

void captureLine(const char* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(text);
}

} // namespace

LogCapture::LogCapture()
{
    coreServicesEnsureInstalled();
    g_previous = boostrapped_osif.core_log_message;
    boostrapped_osif.core_log_message = captureLine;
    clear();
}

LogCapture::~LogCapture()
{
    boostrapped_osif.core_log_message = g_previous;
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
}

void TransportTest::TearDown()
{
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
