#include "IceMessageLogger.h"

#include "Logger.h"

namespace Utilities {

namespace {

const std::string PREFIX = "Utilities::IceMessageLogger";

void write(Log::Level level, const std::string& text)
{
    if (g_logger.isEnabled(level)) {
        g_logger.logMessage(std::string(Log::levelWord(level)) + PREFIX + ": " + text + "\n");
    }
}

} // namespace

void IceMessageLogger::print(const std::string& message)
{
    write(Log::DEBUG, message);
}

void IceMessageLogger::trace(const std::string& category, const std::string& message)
{
    write(Log::DEBUG, category + " " + message);
}

void IceMessageLogger::warning(const std::string& message)
{
    write(Log::DEBUG, message);
}

void IceMessageLogger::error(const std::string& message)
{
    write(Log::ERROR, message);
}

std::string IceMessageLogger::getPrefix()
{
    return PREFIX;
}

Ice::LoggerPtr IceMessageLogger::cloneWithPrefix(const std::string&)
{
    return this;
}

} // namespace Utilities
