/*
 * Passes print() and level() straight to a logger held by reference, which must outlive this
 * object; the callback methods do nothing.
 */
#include "LoggerInterface.h"

#include "utilities/Log/Logger.h"

LoggerInterface::LoggerInterface(Utilities::Logger& logger) : m_logger(logger) {}

void LoggerInterface::print(const std::string& text)
{
    m_logger.logMessage(text);
}

Utilities::Log::Level LoggerInterface::level()
{
    return m_logger.level();
}

void LoggerInterface::registerForLevelChange(std::weak_ptr<std::function<void(Utilities::Log::Level)>>) {}

void LoggerInterface::clearExpired() {}
