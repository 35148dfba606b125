#pragma once

#include "utilities/Log/LogStream.h"

#include <string>

namespace Pipeline {

// A log line of the text alone, without the method name: for lines that carry an exception's
// text, which already says where it arose.
inline void logPlain(Utilities::Log::Level level, const std::string& text)
{
    if (g_logger.isEnabled(level))
        g_logger.logMessage(std::string(Utilities::Log::levelWord(level)) + text + "\n");
}

} // namespace Pipeline
