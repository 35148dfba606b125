#pragma once

#include <string>

namespace Utilities {

// Writes an ERROR line of the UI-thread hand-over (CustomEventInvoker, CustomEventObject) to
// g_logger, stamped with the qualified name out of prettyFunction (the caller's
// __PRETTY_FUNCTION__) as LOG_ERROR stamps its own. The top of utilities knows the logger by name
// only: this is defined with the logger (utilities/Log/UiThreadErrorLog.cpp), the folder above,
// in the same library. Any thread.
void logUiThreadError(const char* prettyFunction, const std::string& text);

} // namespace Utilities
