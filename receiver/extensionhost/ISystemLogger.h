#pragma once

#include "utilities/Log/LogLevel.h"

#include <functional>
#include <memory>
#include <string>

// The host's log as an extension writes into it. Any thread.
class ISystemLogger {
public:
    virtual ~ISystemLogger() = default;
    // Writes text (UTF-8) as one line; the host adds date, time and process prefix and filters
    // nothing: the extension formats and filters its own lines.
    virtual void print(const std::string& text) = 0;
    // 1 FATAL to 5 DEBUG.
    virtual Utilities::Log::Level level() = 0;
    virtual void registerForLevelChange(std::weak_ptr<std::function<void(Utilities::Log::Level)>> callback) = 0;
    virtual void clearExpired() = 0;
};
