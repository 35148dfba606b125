#pragma once

#include "receiver/extensions/ISystemLogger.h"

namespace Utilities {
class Logger;
}

// ISystemLogger over the host logger (g_logger, not owned). The host never reports level changes,
// so registered callbacks are never called.
class LoggerInterface : public ISystemLogger {
public:
    explicit LoggerInterface(Utilities::Logger& logger);

    void print(const std::string& text) override;
    Utilities::Log::Level level() override;
    void registerForLevelChange(std::weak_ptr<std::function<void(Utilities::Log::Level)>> callback) override;
    void clearExpired() override;

private:
    Utilities::Logger& m_logger;
};
