#pragma once

#include <Ice/Logger.h>

#include <string>

namespace Utilities {

// Ice's own messages in the program log. Ice warnings are written as DEBUG lines (only at level
// DEBUG): the run time warns about every dropped connection of a sender, which is routine here.
// Errors are written from level ERROR up. Stateless; Ice calls it from any of its threads and the
// global logger serialises the lines.
class IceMessageLogger : public Ice::Logger {
public:
    void print(const std::string& message) override;
    void trace(const std::string& category, const std::string& message) override;
    void warning(const std::string& message) override;
    void error(const std::string& message) override;
    std::string getPrefix() override;
    // The same logger; the prefix is not used.
    Ice::LoggerPtr cloneWithPrefix(const std::string& prefix) override;
};

} // namespace Utilities
