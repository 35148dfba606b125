#pragma once

#include "utilities/Exception.h"

namespace Utilities {

// Thrown by LibraryLoader when its authenticator refused the file, so that callers can report a
// refusal louder than a library that merely failed to open.
class LibraryRefusedException : public Exception {
public:
    explicit LibraryRefusedException(std::string message);
};

} // namespace Utilities
