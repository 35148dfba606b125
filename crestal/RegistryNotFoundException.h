#pragma once

#include "utilities/Exception.h"

#include <string>

namespace Crestal {

// A registry lookup that found no object, or one of another type; what() is the given text.
class RegistryNotFoundException : public Utilities::Exception {
public:
    explicit RegistryNotFoundException(std::string message);
    ~RegistryNotFoundException() override;

    const char* what() const noexcept override;

private:
    std::string m_message;
};

} // namespace Crestal
