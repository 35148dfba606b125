#pragma once

#include <string>

namespace SenderTesting {

// One issue a sending connection was told of, as its reporter gave it.
struct SenderIssue {
    int recommendation;
    std::string reporter;
    std::string message;
};

} // namespace SenderTesting
