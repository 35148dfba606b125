#pragma once

#include "utilities/Exception.h"

// Thrown by cursor or capture components while the system denies access to the cursor; the
// cursor updater skips that cycle silently.
class CursorAccessDeniedException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};
