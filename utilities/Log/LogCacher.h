#pragma once

#include "utilities/Singleton.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Utilities {

// Holds every line g_logger formats from its construction until logging is configured, and then
// replays them into the configured log, filtered by the configured level. One per process, through
// Singleton<LogCacher>; the program entry makes it before anything is logged.
//
// Threads: lines arrive on any logging thread through the logger's callback (inside the logger's
// lock); printCache runs on the main thread once the callback has been taken away.
class LogCacher {
public:
    // Installs CacheLog as g_logger's line callback.
    LogCacher();
    // Removes g_logger's line callback, so no thread can reach a destroyed cache through it. By
    // then start-up has replaced it with an empty one.
    ~LogCacher();

    LogCacher(const LogCacher&) = delete;
    LogCacher& operator=(const LogCacher&) = delete;

    // Appends one complete formatted line. Any thread.
    void storeMessage(std::string line);

    // Replays the cached lines, oldest first, through g_logger (which stamps them anew) and empties
    // the cache. Each line is rebuilt from its level word and its text (the old date, process and
    // thread prefix are dropped) and written only when its level is admitted by g_logger's level; a
    // line whose level word is unknown counts as level 0 and is always written. Text that runs over
    // several lines is kept whole. Logs the time it took at DEBUG.
    void printCache();

    // The lines held now, for inspection.
    std::vector<std::string> cachedLines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    const std::map<std::string, int> m_levels;
};

// The logger callback: appends a copy of the line to the process-wide cache when one exists.
void CacheLog(const char* line);

} // namespace Utilities
