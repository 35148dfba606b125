#pragma once

#include "utilities/Log/Logger.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Utilities {
namespace Testing {

// Collects every line written to g_logger while it lives (from any thread), at the level given
// (DEBUG by default), and restores the logger's level and callback afterwards. One capture at a
// time: the logger has one callback.
class LogCapture {
public:
    explicit LogCapture(Log::Level level = Log::DEBUG) : m_savedLevel(g_logger.level())
    {
        g_logger.setLevel(level);
        g_logger.setLoggerCallback([this](const char* line) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.emplace_back(line);
            }
            m_written.notify_all();
        });
    }
    ~LogCapture()
    {
        g_logger.setLoggerCallback(nullptr);
        g_logger.setLevel(m_savedLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // The lines that hold the text.
    std::vector<std::string> linesWith(const std::string& part) const
    {
        std::vector<std::string> found;
        for (auto& line : lines()) {
            if (line.find(part) != std::string::npos) {
                found.push_back(std::move(line));
            }
        }
        return found;
    }

    bool anyLineHolds(const std::string& text) const { return !linesWith(text).empty(); }

    // Waits until count lines hold the text (written by another thread, an answer's callback),
    // at most limitMs; whether they came.
    bool waitForLines(const std::string& part, std::size_t count = 1, int limitMs = 10000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_written.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
            return static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
                       return line.find(part) != std::string::npos;
                   })) >= count;
        });
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    Log::Level m_savedLevel;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_written;
    std::vector<std::string> m_lines;
};

} // namespace Testing
} // namespace Utilities
