#pragma once

#include "CommandLineEntry.h"
#include "ICommandLineTranslator.h"
#include "IProperties.h"

#include <map>
#include <memory>
#include <string>

// The translator of option rows into property entries. An application derives its own, fills the
// table in its constructor and may post-process what translate gives.
//
// An argument that names no row passes unchanged (a property assignment is taken as it is); the
// program path at position 0 becomes "<root>.Program.Path=<path>"; a row gives its key, "=" and
// "1" for a flag or its arguments, each in double quotes and followed by one blank.
class BasicCommandLineTranslator : public ICommandLineTranslator {
public:
    // Registers "Program.Path"; throws the system's refusal when it is already registered, and
    // Utilities::Exception for a null system.
    explicit BasicCommandLineTranslator(std::shared_ptr<Utilities::IProperties> properties);

    // Prefixes the key with the root id, registers it with the row's default when it is new, and
    // enters every alias; a later row replaces an earlier one for the same alias.
    void addCommandLineEntry(CommandLineEntry entry);

    std::string translate(std::uint32_t& position, std::uint32_t argc, const char* const* argv) override;
    std::string getArgs(std::uint32_t& position, std::int32_t wanted, std::uint32_t argc, const char* const* argv,
                        const std::string& quote) const override;
    bool getNextArg(std::uint32_t position, std::uint32_t argc, const char* const* argv,
                    std::string& argument) const override;
    bool requiresMoreArgs(std::int32_t consumed, std::int32_t wanted) const override;
    bool insignificantArgs(std::int32_t consumed, std::int32_t wanted) const override;
    bool isValidArg(const std::string& argument) const override;
    bool isKeyArg(const std::string& argument) const override;
    bool indexIsValid(std::uint32_t position, std::uint32_t argc) const override;

    std::shared_ptr<Utilities::IProperties> propertiesSystem() const { return m_properties; }

private:
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::map<std::string, CommandLineEntry> m_table;
};

// argv[position] as text; a null entry reads as empty.
std::string commandLineArgument(const char* const* argv, std::uint32_t position);
