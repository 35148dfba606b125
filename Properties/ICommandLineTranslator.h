#pragma once

#include <cstdint>
#include <string>

// Turns the argument at a position into the text of one property entry, moving the position over
// the arguments it consumes. argv holds argc texts; a null text reads as empty. One thread.
class ICommandLineTranslator {
public:
    virtual ~ICommandLineTranslator() = default;

    // Throws Utilities::Exception when an option lacks its arguments.
    virtual std::string translate(std::uint32_t& position, std::uint32_t argc, const char* const* argv) = 0;
    virtual std::string getArgs(std::uint32_t& position, std::int32_t wanted, std::uint32_t argc,
                                const char* const* argv, const std::string& quote) const = 0;
    virtual bool getNextArg(std::uint32_t position, std::uint32_t argc, const char* const* argv,
                            std::string& argument) const = 0;
    virtual bool requiresMoreArgs(std::int32_t consumed, std::int32_t wanted) const = 0;
    virtual bool insignificantArgs(std::int32_t consumed, std::int32_t wanted) const = 0;
    virtual bool isValidArg(const std::string& argument) const = 0;
    virtual bool isKeyArg(const std::string& argument) const = 0;
    virtual bool indexIsValid(std::uint32_t position, std::uint32_t argc) const = 0;
};
