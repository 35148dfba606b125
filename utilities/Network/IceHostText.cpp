/*
 * Turns host and port input into text for an Ice proxy string and throws on input outside a narrow
 * set of forms. iceHostText strips quotes or brackets, then lets a colon decide between the IPv6
 * check and the host name check. sameHost strips the same way but compares IP literals by their
 * parsed bytes. The functions share no state.
 */
#include "IceHostText.h"

#include "utilities/Exception.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Utilities {

namespace {

// The cast matters: passing a negative char to isalnum is undefined behaviour.
bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

bool isIpv6Character(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

bool isIpv6Literal(const std::string& text)
{
    // "fe80::1%en0" is cut into the address "fe80::1" and the zone "en0". Without a percent sign
    // the whole text is the address.
    const std::size_t percent = text.find('%');
    const std::string address = text.substr(0, percent);
    // inet_pton reads up to the first NUL, so every character is checked here first.
    if (!std::all_of(address.begin(), address.end(), isIpv6Character)) {
        return false;
    }
    if (percent != std::string::npos) {
        const std::string zone = text.substr(percent + 1);
        // An empty zone ("fe80::1%") is refused, and so is a second percent sign, which would fall
        // into the zone.
        if (zone.empty() || !std::all_of(zone.begin(), zone.end(), isNameCharacter)) {
            return false;
        }
    }
    in6_addr parsed;
    return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

// Dotted IPv4 addresses pass by this same character test. A leading '-' is refused because it
// could read as another option in the proxy string.
bool isHostName(const std::string& text)
{
    return !text.empty() && text.size() <= 253 && text.front() != '-' && text.front() != '.' &&
           std::all_of(text.begin(), text.end(), isNameCharacter);
}

[[noreturn]] void rejectHost(const std::string& host)
{
    throw Exception(
        "Utilities::iceHostText - host \"" + host +
        "\" is not a host name, IPv4 address or IPv6 literal (at most 253 of letters, digits, '.', '-', '_')");
}

// The address as bytes when the text is an IP literal (family and bytes), for comparison.
std::string addressBytes(const std::string& text)
{
    if (text.find('\0') != std::string::npos) {
        return std::string();
    }
    in_addr v4;
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        // The leading family digit keeps IPv4 and IPv6 results apart, and the explicit length
        // keeps zero bytes, as in 0.0.0.0.
        return std::string("4") + std::string(reinterpret_cast<const char*>(&v4), sizeof v4);
    }
    const std::size_t percent = text.find('%');
    in6_addr v6;
    if (inet_pton(AF_INET6, text.substr(0, percent).c_str(), &v6) == 1) {
        // The zone keeps its percent sign and is compared exactly, so the same address in two
        // zones differs.
        const std::string zone = percent == std::string::npos ? std::string() : text.substr(percent);
        return std::string("6") + std::string(reinterpret_cast<const char*>(&v6), sizeof v6) + zone;
    }
    return std::string();
}

} // namespace

std::string bareHost(const std::string& host)
{
    // The size check keeps a lone quote, which is both first and last character, from counting as
    // a pair.
    if (host.size() >= 2 &&
        ((host.front() == '[' && host.back() == ']') || (host.front() == '"' && host.back() == '"'))) {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

std::string iceHostText(const std::string& host)
{
    const std::string bare = bareHost(host);
    if (bare.find(':') != std::string::npos) {
        if (!isIpv6Literal(bare)) {
            rejectHost(host);
        }
        return "\"" + bare + "\"";
    }
    // Only IPv6 may come wrapped: "[name]" differs from its bare form and is rejected.
    if (bare != host || !isHostName(bare)) {
        rejectHost(host);
    }
    return bare;
}

bool sameHost(const std::string& a, const std::string& b)
{
    const std::string left = bareHost(a);
    const std::string right = bareHost(b);
    const std::string leftBytes = addressBytes(left);
    if (!leftBytes.empty()) {
        // When the right side is no literal its bytes are empty, so the two never match.
        return leftBytes == addressBytes(right);
    }
    // Sizes are compared first because std::equal reads as many characters from right as left has.
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string icePortText(unsigned long port)
{
    if (port < 1 || port > 65535) {
        throw Exception("Utilities::icePortText - port " + std::to_string(port) + " is outside 1..65535");
    }
    return std::to_string(port);
}

std::string icePortText(const std::string& port)
{
    // stoul would accept blanks and signs, so only digits get through. Five digits cannot
    // overflow; "99999" is then refused by the range check, and "00080" comes out as "80".
    const bool digits = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        throw Exception("Utilities::icePortText - port \"" + port + "\" is not a number of 1..65535");
    }
    return icePortText(std::stoul(port));
}

} // namespace Utilities
