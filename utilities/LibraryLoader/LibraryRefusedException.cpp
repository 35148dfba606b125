#include "utilities/LibraryLoader/LibraryRefusedException.h"

namespace Utilities {

LibraryRefusedException::LibraryRefusedException(std::string message) : Exception(std::move(message)) {}

} // namespace Utilities
