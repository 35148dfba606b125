#pragma once

#include "LoggerBase.h"

#include <atomic>

namespace Utilities {

// The logger every subsystem writes through: LoggerBase plus the current level. The level is read
// on every logging statement without a lock, so it is atomic and compared before any formatting.
class Logger : public LoggerBase {
public:
    explicit Logger(int fileType = Log::NONE, Log::Level level = Log::DEBUG) : LoggerBase(fileType), m_level(level) {}

    bool isEnabled(Log::Level level) const { return m_level.load(std::memory_order_relaxed) >= level; }
    Log::Level level() const { return static_cast<Log::Level>(m_level.load(std::memory_order_relaxed)); }
    void setLevel(Log::Level level) { m_level.store(level, std::memory_order_relaxed); }

private:
    std::atomic<int> m_level;
};

} // namespace Utilities

// The process-wide logger (file type NONE, level DEBUG until the shell configures it). The program
// and the video extension each carry their own instance.
extern Utilities::Logger g_logger;
