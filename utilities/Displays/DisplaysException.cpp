#include "utilities/Displays/DisplaysException.h"

#include <utility>

namespace OrvDisplayInt {

DisplaysException::DisplaysException(std::string message) : Utilities::Exception(std::move(message)) {}

DisplaysException::~DisplaysException() = default;

} // namespace OrvDisplayInt
