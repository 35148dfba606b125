#include "CommandLineParser.h"

#include "BasicCommandLineTranslator.h"

#include "utilities/Log/LogStream.h"

#include <exception>

CommandLineParser::CommandLineParser(std::uint32_t argc, const char* const* argv,
                                     const std::shared_ptr<ICommandLineTranslator>& translator)
{
    for (std::uint32_t position = 0; position < argc; ++position) {
        const std::string given = maskedPropertyLine(commandLineArgument(argv, position));
        try {
            if (!parseEntry(translator ? translator->translate(position, argc, argv)
                                       : commandLineArgument(argv, position))) {
                m_rejected.push_back("\"" + given + "\" is neither an option nor a name=value setting");
                LOG_WARN("Ignoring the command-line argument " << m_rejected.back());
            }
        } catch (const std::exception& e) {
            m_rejected.push_back("\"" + given + "\": " + e.what());
            LOG_WARN("Failed to parse an option on the command line: " << e.what());
        }
    }
}
