#include "LogCacher.h"

#include "LogStream.h"

#include <chrono>
#include <regex>

namespace Utilities {

namespace {

// The level word with the blanks and dash after it; the text is the rest of the line. (Matching
// the text itself with ".*" would only cost time: it always runs to the first line end.)
const std::regex& levelPattern()
{
    static const std::regex pattern(R"(([A-Z]+)\s+-\s+)", std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}

struct Replayed {
    std::string line;
    int level = 0;
};

// "WORD - text\n" out of one cached line. A text of several lines is kept whole.
Replayed rebuild(const std::string& cached, const std::map<std::string, int>& levels)
{
    std::smatch match;
    if (!std::regex_search(cached, match, levelPattern())) {
        return {cached, 0};
    }
    std::string text = match.suffix().str();
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const auto level = levels.find(match.str(1));
    return {match.str(1) + " - " + text + "\n", level == levels.end() ? 0 : level->second};
}

} // namespace

LogCacher::LogCacher() : m_levels{{"FATAL", 1}, {"ERROR", 2}, {"WARN", 3}, {"INFO", 4}, {"TRACE", 4}, {"DEBUG", 5}}
{
    g_logger.setLoggerCallback(CacheLog);
}

LogCacher::~LogCacher()
{
    g_logger.setLoggerCallback(nullptr);
}

void LogCacher::storeMessage(std::string line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
}

std::vector<std::string> LogCacher::cachedLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void LogCacher::printCache()
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        lines.swap(m_lines);
    }
    const int configured = static_cast<int>(g_logger.level());
    for (const std::string& cached : lines) {
        const Replayed replayed = rebuild(cached, m_levels);
        if (replayed.level <= configured) {
            g_logger.logMessage(replayed.line);
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    LOG_DEBUG("Cached log messages restored in : "
              << static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1000000
              << "ms");
}

void CacheLog(const char* line)
{
    // Runs inside the logger's lock, so it must neither create the cache nor wait for the
    // singleton's mutex (the cache's constructor and destructor take the logger's lock under it).
    // A cache being destroyed waits in its destructor until this call has returned.
    LogCacher* cache = Singleton<LogCacher>::peek();
    if (line != nullptr && cache != nullptr) {
        cache->storeMessage(line);
    }
}

} // namespace Utilities
