#pragma once

#include "utilities/Log/Logger.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Collects every line g_logger writes while it exists, at the level given (DEBUG by default), and
// puts the logger back as it was. One at a time per process.
class LogCapture {
public:
    explicit LogCapture(Utilities::Log::Level level = Utilities::Log::DEBUG) : m_previousLevel(g_logger.level())
    {
        g_logger.setLevel(level);
        g_logger.setLoggerCallback([this](const char* line) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~LogCapture()
    {
        g_logger.setLoggerCallback(nullptr);
        g_logger.setLevel(m_previousLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }
    // The lines that hold the text.
    std::vector<std::string> linesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const auto& line : lines()) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    bool anyLineHolds(const std::string& text) const { return !linesWith(text).empty(); }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.clear();
    }

private:
    Utilities::Log::Level m_previousLevel;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
