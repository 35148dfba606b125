#include "TraceLog.h"

namespace VideoStreamLog {

void trace(const std::string& text)
{
    if (!g_logger.isEnabled(Utilities::Log::INFO)) {
        return;
    }
    g_logger.logMessage("TRACE - " + text + "\n");
}

} // namespace VideoStreamLog
