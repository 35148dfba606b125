#pragma once

#include "IProperty.h"

#include <ostream>
#include <string>

// One parsed name/value pair, both trimmed.
struct ParseEntry {
    std::string name;
    std::string value;
};

// "name:value", with the value masked for a secret name, so an entry can go to a log line as it is.
std::wostream& operator<<(std::wostream& stream, const ParseEntry& entry);

// A source of settings: fills its list of entries when it is built, then hands them out one at a
// time. Built, filled and drained by one thread.
class IPropertyParser {
public:
    virtual ~IPropertyParser() = default;

    // The source under which the entries are applied.
    virtual Utilities::IProperty::Source source() const = 0;
    virtual bool continueParsing() const = 0;
    // Throws Utilities::Exception past the last entry.
    virtual ParseEntry parseNext() = 0;
};
