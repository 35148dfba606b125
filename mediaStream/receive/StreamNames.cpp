#include "mediaStream/receive/StreamNames.h"

#include <cstdio>

namespace MediaStream {

namespace {

bool idChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

} // namespace

bool StreamNames::isValidId(const std::string& id)
{
    if (id.empty() || id.size() > kMaxIdLength) {
        return false;
    }
    for (char c : id) {
        if (!idChar(c)) {
            return false;
        }
    }
    return true;
}

Ice::Identity StreamNames::identity(const std::string& category, const std::string& name, const char* field)
{
    if (!isValidId(name)) {
        throw StreamNameException(std::string("MediaStream: ") + field + " \"" + printable(name) + "\" refused: 1 to " +
                                  std::to_string(kMaxIdLength) + " letters, digits, '-', '_' or '.'");
    }
    if (!category.empty() && !isValidId(category)) {
        throw StreamNameException(std::string("MediaStream: category of ") + field + " \"" + printable(category) +
                                  "\" refused: 1 to " + std::to_string(kMaxIdLength) +
                                  " letters, digits, '-', '_' or '.'");
    }
    Ice::Identity result;
    result.name = name;
    result.category = category;
    return result;
}

void StreamNames::checkHost(const std::string& host)
{
    bool valid = !host.empty() && host.size() <= kMaxHostLength;
    for (char c : host) {
        valid = valid && (idChar(c) || c == ':') && c != '_';
    }
    if (!valid) {
        throw StreamNameException("MediaStream: host \"" + printable(host) + "\" refused: 1 to " +
                                  std::to_string(kMaxHostLength) + " letters, digits, '-', '.' or ':'");
    }
}

std::string StreamNames::printable(const std::string& text, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        }
    }
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

} // namespace MediaStream
