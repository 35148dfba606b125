#include "ConfigFileParser.h"

#include "utilities/Cxx.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

ConfigFileParser::ConfigFileParser(const std::shared_ptr<FileReader>& reader, Utilities::IProperty::Source source)
    : m_source(source)
{
    if (!reader) {
        throw Utilities::Exception("ConfigFileParser::ConfigFileParser - Invalid file reader supplied");
    }
    std::size_t number = 0;
    for (const auto& line : reader->readLines()) {
        ++number;
        if (line.empty() || parseEntry(line)) {
            continue;
        }
        if (!Cxx::trim(line).empty()) {
            m_rejectedLines.push_back(number);
            LOG_WARN("Ignoring ill-formed line " << number << " of " << reader->path()
                                                 << ": a property line is a name, '=' and a value");
        }
    }
}
