#pragma once

#include "utilities/Log/Logger.h"

#include <sstream>
#include <string>

namespace VideoStreamLog {

// Writes "TRACE - " and the text as one line, without a method name: the protocol's observers
// trace the sender's notices this way. Written whenever the logger admits INFO.
void trace(const std::string& text);

} // namespace VideoStreamLog

// Formats nothing when the logger's level does not admit the line.
#define VIDEOSTREAM_TRACE(parts)                                                                                       \
    do {                                                                                                               \
        if (::g_logger.isEnabled(::Utilities::Log::INFO)) {                                                            \
            std::ostringstream videoStreamTraceText_;                                                                  \
            videoStreamTraceText_ << parts;                                                                            \
            ::VideoStreamLog::trace(videoStreamTraceText_.str());                                                      \
        }                                                                                                              \
    } while (false)
