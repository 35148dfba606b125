#pragma once

#include "FileReader.h"
#include "PropertyParser.h"

#include <cstddef>
#include <memory>
#include <vector>

// The entries of one property file, read in full by the constructor. A missing file gives no
// entries. An ill-formed line is dropped and logged at WARN with its line number (from 1); the
// other lines are kept. Keeps no reference to the reader.
class ConfigFileParser : public PropertyParser {
public:
    // Throws Utilities::Exception for a null reader.
    ConfigFileParser(const std::shared_ptr<FileReader>& reader, Utilities::IProperty::Source source);

    Utilities::IProperty::Source source() const override { return m_source; }

    // The numbers of the ill-formed lines, in file order; lines of blanks alone are not counted.
    const std::vector<std::size_t>& rejectedLines() const { return m_rejectedLines; }

private:
    Utilities::IProperty::Source m_source;
    std::vector<std::size_t> m_rejectedLines;
};
