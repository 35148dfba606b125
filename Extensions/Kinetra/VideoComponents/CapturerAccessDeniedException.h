#pragma once

#include "utilities/Exception.h"

// Thrown by a capturer's creation while the system denies access to the screen for a while; the
// builder retries such a capturer a bounded number of times.
class CapturerAccessDeniedException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};
