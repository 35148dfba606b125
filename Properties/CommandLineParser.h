#pragma once

#include "ICommandLineTranslator.h"
#include "PropertyParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The entries of a program's argument vector, the program path at position 0 included, read in
// full by the constructor. An option that fails to translate, and an argument that is neither an
// option nor a name=value setting, are logged at WARN and skipped; the walk goes on at the next
// position. Without a translator every argument goes to the line grammar as it is. Keeps no
// reference to the translator.
class CommandLineParser : public PropertyParser {
public:
    CommandLineParser(std::uint32_t argc, const char* const* argv,
                      const std::shared_ptr<ICommandLineTranslator>& translator);

    Utilities::IProperty::Source source() const override { return Utilities::IProperty::COMMANDLINE; }

    // What was skipped, in order, one text each: the argument as given (secret values masked) and
    // why it was skipped.
    const std::vector<std::string>& rejectedArguments() const { return m_rejected; }

private:
    std::vector<std::string> m_rejected;
};
