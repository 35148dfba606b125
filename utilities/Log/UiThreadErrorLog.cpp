#include "utilities/UiThreadErrorLog.h"

#include "LogStream.h"

namespace Utilities {

void logUiThreadError(const char* prettyFunction, const std::string& text)
{
    if (!::g_logger.isEnabled(Log::ERROR)) {
        return;
    }
    Log::LogStream stream(Log::ERROR, Log::qualifiedName(prettyFunction));
    stream << text;
    stream.flush();
}

} // namespace Utilities
