#pragma once

#include "IPropertyParser.h"

#include <string>
#include <vector>

// The entry list and the line grammar shared by every text source of settings.
//
// Grammar of one line or translated argument: trimmed (Cxx::trim); a leading "#" makes a comment;
// one leading "-" is dropped; then the name is the text from the first character that is not "="
// up to the next "=", the value what follows up to the first CR or LF, each trimmed again. A line
// whose text after that CR or LF holds a further "=" is ill-formed, as is a line without a name
// and "="; an ill-formed line is dropped with a DEBUG message.
//
// Built and drained by one thread; no lock.
class PropertyParser : public IPropertyParser {
public:
    bool continueParsing() const override;
    ParseEntry parseNext() override;

    std::size_t entryCount() const { return m_entries.size(); }
    // Every entry read, in order, whatever has been drained.
    const std::vector<ParseEntry>& entries() const { return m_entries; }

protected:
    // Adds at most one entry. False for an ill-formed text; true when the text was an entry, a
    // comment or empty.
    bool parseEntry(const std::string& text);
    // The name/value split of the grammar; false when the text is no property line.
    bool parseProperty(const std::string& text);
    // Appends the entry unchanged and starts the reading over at the first entry.
    void addParsedProperty(ParseEntry entry);

private:
    std::vector<ParseEntry> m_entries;
    std::size_t m_position = 0;
};

// The line as a log may show it: for a secret name, everything after the first "=" is masked.
std::string maskedPropertyLine(const std::string& line);
