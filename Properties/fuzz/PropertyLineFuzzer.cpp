// Feeds arbitrary bytes to the property-line grammar, as file lines and as a command line. Short
// inputs are also checked against the regular expression the grammar was written to agree with.
#include "Properties/CommandLineParser.h"
#include "Properties/PropertyParser.h"

#include "utilities/Cxx.h"
#include "utilities/Log/Logger.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Makes the protected grammar functions callable from the harness.
class FuzzParser : public PropertyParser {
public:
    using PropertyParser::parseEntry;
    using PropertyParser::parseProperty;
    Utilities::IProperty::Source source() const override { return Utilities::IProperty::OTHER; }
};

void checkAgainstExpression(const std::string& text)
{
    // One match gives two groups, the name and the value. "a=b" yields "a" and "b", while "a=b", a
    // line feed and "c=d" match twice, so parseProperty must refuse that text. Any disagreement
    // aborts, which the fuzzer reports as a crash.
    const auto groups = Cxx::search(text, "([^=]+)=(.+)*");
    FuzzParser parser;
    const bool taken = parser.parseProperty(text);
    if (taken != (groups.size() == 2)) {
        std::abort();
    }
    if (taken) {
        const ParseEntry entry = parser.parseNext();
        if (entry.name != Cxx::trim(groups[0]) || entry.value != Cxx::trim(groups[1])) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // At DEBUG the message for an ill-formed line is exercised too.
    g_logger.setLevel(Utilities::Log::DEBUG);
    const std::string input(reinterpret_cast<const char*>(data), size);

    FuzzParser lines;
    std::vector<std::string> arguments;
    std::string current;
    for (char c : input) {
        if (c == '\n') {
            lines.parseEntry(current);
            arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no line feed after it. Adding it here also means that empty input still
    // gives one empty argument.
    lines.parseEntry(current);
    arguments.push_back(current);
    while (lines.continueParsing()) {
        lines.parseNext();
    }

    // Holds pointers into the strings of arguments, which must not change from here on.
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    CommandLineParser commandLine(static_cast<std::uint32_t>(argv.size()), argv.data(), nullptr);

    // Long inputs are left out because the expression's matching can recurse once per character.
    if (size <= 64) {
        checkAgainstExpression(input);
    }
    return 0;
}
