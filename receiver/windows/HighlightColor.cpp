/*
 * Turns the text of a colour setting into numbers, falling back to 0 field by field so that
 * parsing never rejects the text as a whole.
 */
#include "HighlightColor.h"

#include "utilities/CxxConvert.h"

#include <boost/tokenizer.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace Receiver {

HighlightColor HighlightColor::parse(const QString& text)
{
    const std::string utf8 = text.toStdString();
    const boost::char_separator<char> blank(" ");
    const boost::tokenizer<boost::char_separator<char>> tokens(utf8, blank);
    const std::vector<std::string> fields(tokens.begin(), tokens.end());

    HighlightColor colour;
    if (!fields.empty()) {
        try {
            colour.opacity = std::stod(fields[0]);
        } catch (const std::exception&) {
            // Not a number, or out of range: no opacity.
            colour.opacity = 0.0;
        }
    }
    int* components[] = {&colour.red, &colour.green, &colour.blue};
    // Field 0 is the opacity, so component i comes from field i + 1. "0.5 10" has two fields: red
    // becomes 10, and green and blue keep 0.
    for (std::size_t i = 0; i < 3 && i + 1 < fields.size(); ++i) {
        int value = 0;
        *components[i] = Cxx::Internal::fromString<int>()(value, fields[i + 1]) ? value : 0;
    }
    return colour;
}

} // namespace Receiver
