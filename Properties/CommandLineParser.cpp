#include "CommandLineParser.h"

#include "BasicCommandLineTranslator.h"

#include "utilities/Log/LogStream.h"

#include <exception>

CommandLineParser::CommandLineParser(std::uint32_t argc, const char* const* argv,
                                     const std::shared_ptr<ICommandLineTranslator>& translator)
{
    for (std::uint32_t position = 0; position < argc; ++position) {
        try {
            parseEntry(translator ? translator->translate(position, argc, argv) : commandLineArgument(argv, position));
        } catch (const std::exception& e) {
            LOG_WARN("Failed to parse an option on the command line: " << e.what());
        }
    }
}
