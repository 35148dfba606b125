#pragma once

#include "utilities/Exception.h"

#include <string>

namespace OrvCore {

// A device the receiver's device factory could not make; what() is the text alone.
class ReceiverSessionException : public Utilities::Exception {
public:
    explicit ReceiverSessionException(std::string message) : Utilities::Exception(std::move(message)) {}
};

} // namespace OrvCore
