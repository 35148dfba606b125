#include "PropertyParser.h"

#include "utilities/Cxx.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

#include <utility>

std::wostream& operator<<(std::wostream& stream, const ParseEntry& entry)
{
    Utilities::Log::appendNarrow(stream, entry.name);
    stream << L':';
    Utilities::Log::appendNarrow(stream, Utilities::Log::maskIfSecret(entry.name, entry.value));
    return stream;
}

std::string maskedPropertyLine(const std::string& line)
{
    if (!Utilities::Log::isSecretKey(line)) {
        return line;
    }
    const auto equals = line.find('=');
    const std::string mask = Utilities::Log::maskIfSecret(line, line);
    return equals == std::string::npos ? mask : line.substr(0, equals + 1) + mask;
}

bool PropertyParser::continueParsing() const
{
    return !m_entries.empty() && m_position < m_entries.size();
}

ParseEntry PropertyParser::parseNext()
{
    if (m_position >= m_entries.size()) {
        throw Utilities::Exception("No more properties to parse");
    }
    return m_entries[m_position++];
}

void PropertyParser::addParsedProperty(ParseEntry entry)
{
    m_entries.push_back(std::move(entry));
    m_position = 0;
}

bool PropertyParser::parseEntry(const std::string& text)
{
    if (text.empty()) {
        return true;
    }
    const std::string trimmed = Cxx::trim(text);
    if (!trimmed.empty() && trimmed.front() == '#') {
        return true;
    }
    const bool dashed = !trimmed.empty() && trimmed.front() == '-';
    if (parseProperty(dashed ? trimmed.substr(1) : trimmed)) {
        return true;
    }
    LOG_DEBUG("Unable to parse property line because it was ill-formed. Line: " << maskedPropertyLine(trimmed));
    return false;
}

bool PropertyParser::parseProperty(const std::string& text)
{
    // Written out by hand rather than with a regular expression, whose backtracking recurses once
    // per character and can exhaust the stack on a long line. The result is that of searching
    // "([^=]+)=(.+)*" again and again and taking the text only when it matches exactly once.
    const auto nameBegin = text.find_first_not_of('=');
    if (nameBegin == std::string::npos) {
        return false;
    }
    const auto equals = text.find('=', nameBegin);
    if (equals == std::string::npos) {
        return false;
    }
    const auto valueEnd = text.find_first_of("\r\n", equals + 1);
    if (valueEnd != std::string::npos && text.find('=', valueEnd) != std::string::npos) {
        // A second name and "=" after a line break: the text holds two property lines.
        return false;
    }
    const auto valueLength = valueEnd == std::string::npos ? std::string::npos : valueEnd - equals - 1;
    addParsedProperty(ParseEntry{Cxx::trim(text.substr(nameBegin, equals - nameBegin)),
                                 Cxx::trim(text.substr(equals + 1, valueLength))});
    return true;
}
