#include "EnumParser.h"

#include "Cxx.h"
#include "CxxConvert.h"

namespace Cxx {
namespace Internal {

namespace {

std::string withoutTrailingComma(std::string text)
{
    if (!text.empty() && text.back() == ',') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::vector<std::pair<std::string, std::int32_t>> parseEnumString(const std::string& declaration)
{
    std::vector<std::pair<std::string, std::int32_t>> items;
    int running = 0;
    for (const auto& item : split(declaration, ", ")) {
        const auto pieces = split(item, "=");
        if (pieces.empty()) {
            continue;
        }
        const std::string name = withoutTrailingComma(trim(pieces[0]));
        if (pieces.size() == 2) {
            fromString<int>()(running, withoutTrailingComma(trim(pieces[1])));
        }
        items.emplace_back(name, running);
        running = static_cast<int>(static_cast<unsigned int>(running) + 1u);
    }
    return items;
}

} // namespace Internal
} // namespace Cxx
