// Setting names from outside: the single-pass readers of numbered names never crash on any name,
// and on names short enough for the regular expressions they were written to agree with, answer
// exactly what those answer.
#include "utilities/NumberedName.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

namespace NN = Utilities::NumberedName;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string stripped = NN::withoutPrefix(name, "Session.");
    const bool session = NN::holdsPart(name, ".Session.");
    const bool display = NN::holdsPart(name, ".Display.");
    const bool perSessionDisplay = NN::isPerSessionDisplayName(name);
    const bool atFront = NN::partEnd(name, 0, "Telvane.Session.") != std::string::npos;
    if (size <= 128) {
        static const std::regex front("^Session\\.[0-9]+\\.");
        static const std::regex sessionPart("\\.Session\\.[0-9]+\\.");
        static const std::regex displayPart("\\.Display\\.[0-9]+\\.");
        static const std::regex loose("Telvane.Session.[0-9]+.Display.+");
        static const std::regex numberedFront("Telvane\\.Session\\.[0-9]+\\..*", std::regex::ECMAScript);
        const bool expectedFront = std::regex_match(name.substr(0, name.find_first_of("\r\n")), numberedFront);
        if (stripped != std::regex_replace(name, front, "", std::regex_constants::format_first_only) ||
            session != std::regex_search(name, sessionPart) || display != std::regex_search(name, displayPart) ||
            perSessionDisplay != std::regex_match(name, loose) || atFront != expectedFront) {
            std::abort();
        }
    }
    return 0;
}
