#pragma once

#include "utilities/Log/LogLevel.h"

#include <functional>
#include <memory>
#include <string>

// The host's log as an extension reaches it. Called from any of the extension's threads; the host
// serialises the writing. The extension formats and filters its own lines.
class ISystemLogger {
public:
    virtual ~ISystemLogger() = default;
    // Writes the UTF-8 text as one log line; the host adds date, time and thread and tests no level.
    virtual void print(const std::string& text) = 0;
    virtual Utilities::Log::Level level() = 0;
    // A callback for changes of the level, held weakly: an owner that goes unregisters itself.
    virtual void registerForLevelChange(std::weak_ptr<std::function<void(Utilities::Log::Level)>> callback) = 0;
    // Drops the registrations whose owners are gone.
    virtual void clearExpired() = 0;
};
