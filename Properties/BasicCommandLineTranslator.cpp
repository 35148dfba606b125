#include "BasicCommandLineTranslator.h"

#include "utilities/Cxx.h"
#include "utilities/Exception.h"

#include <utility>

namespace {
const char* const PROGRAM_PATH = "Program.Path";
}

std::string commandLineArgument(const char* const* argv, std::uint32_t position)
{
    const char* text = argv[position];
    return text != nullptr ? std::string(text) : std::string();
}

BasicCommandLineTranslator::BasicCommandLineTranslator(std::shared_ptr<Utilities::IProperties> properties)
    : m_properties(std::move(properties))
{
    if (!m_properties) {
        throw Utilities::Exception("BasicCommandLineTranslator::BasicCommandLineTranslator - Invalid properties "
                                   "system supplied");
    }
    PropertyInfo info;
    info.name = PROGRAM_PATH;
    m_properties->registerProperty(std::move(info), Utilities::IProperty::DEFAULT);
}

void BasicCommandLineTranslator::addCommandLineEntry(CommandLineEntry entry)
{
    const std::string root = m_properties->getRootId();
    if (entry.key.compare(0, root.size(), root) != 0) {
        entry.key = root + "." + entry.key;
    }
    if (!m_properties->doesPropertyExist(entry.key)) {
        PropertyInfo info;
        info.name = entry.key;
        info.value = entry.defaultValue;
        m_properties->registerProperty(std::move(info), Utilities::IProperty::DEFAULT);
    }
    for (const auto& alias : entry.aliases) {
        m_table[alias] = entry;
    }
}

std::string BasicCommandLineTranslator::translate(std::uint32_t& position, std::uint32_t argc, const char* const* argv)
{
    const std::string argument = commandLineArgument(argv, position);
    const auto found = m_table.find(argument);
    if (found == m_table.end()) {
        if (position == 0) {
            return m_properties->getRootId() + "." + PROGRAM_PATH + "=" + argument;
        }
        return argument;
    }
    const CommandLineEntry& row = found->second;
    const std::string value = row.argumentCount == 0 ? "1" : getArgs(position, row.argumentCount, argc, argv, "\"");
    return Cxx::trim(row.key + "=" + value);
}

std::string BasicCommandLineTranslator::getArgs(std::uint32_t& position, std::int32_t wanted, std::uint32_t argc,
                                                const char* const* argv, const std::string& quote) const
{
    const std::string option = commandLineArgument(argv, position);
    std::string result;
    std::int32_t consumed = 0;
    while (requiresMoreArgs(consumed, wanted)) {
        std::string argument;
        if (!getNextArg(position + static_cast<std::uint32_t>(consumed), argc, argv, argument)) {
            break;
        }
        result += quote + argument + quote + " ";
        ++consumed;
    }
    position += static_cast<std::uint32_t>(consumed);
    if (insignificantArgs(consumed, wanted)) {
        throw Utilities::Exception("Not enough parameters to finishing parsing [" + option + "] off the command line");
    }
    if (wanted < 0 && consumed == 0) {
        return "1";
    }
    return result;
}

bool BasicCommandLineTranslator::getNextArg(std::uint32_t position, std::uint32_t argc, const char* const* argv,
                                            std::string& argument) const
{
    if (!indexIsValid(position + 1, argc)) {
        return false;
    }
    argument = commandLineArgument(argv, position + 1);
    return isValidArg(argument);
}

bool BasicCommandLineTranslator::requiresMoreArgs(std::int32_t consumed, std::int32_t wanted) const
{
    return wanted < 0 || consumed < wanted;
}

bool BasicCommandLineTranslator::insignificantArgs(std::int32_t consumed, std::int32_t wanted) const
{
    return wanted >= 0 && consumed < wanted;
}

bool BasicCommandLineTranslator::isValidArg(const std::string& argument) const
{
    return !argument.empty() && !isKeyArg(argument);
}

bool BasicCommandLineTranslator::isKeyArg(const std::string& argument) const
{
    const std::string root = m_properties->getRootId();
    return (!argument.empty() && argument.front() == '-') || argument.compare(0, root.size(), root) == 0;
}

bool BasicCommandLineTranslator::indexIsValid(std::uint32_t position, std::uint32_t argc) const
{
    return position < argc;
}
