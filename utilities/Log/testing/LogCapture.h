#pragma once

#include "utilities/Log/Logger.h"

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
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.emplace_back(line);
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

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    Log::Level m_savedLevel;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace Testing
} // namespace Utilities
