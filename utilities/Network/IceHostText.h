#pragma once

#include <string>

namespace Utilities {

// Host and port text that is safe to put into an Ice proxy string. A host is a host name or IPv4
// address (letters, digits, '.', '-', '_', not starting with '-' or '.'), or an IPv6 literal,
// bare, in brackets or in Ice's quotes, optionally with a zone ("fe80::1%en0"). Anything else
// (blanks, quotes, option or endpoint characters) throws Utilities::Exception naming the text.
//
// iceHostText returns the form for "-h": IPv6 in quotes ("\"::1\""), others unchanged.
std::string iceHostText(const std::string& host);

// The address without Ice's quotes or brackets ("::1" for "\"::1\"" or "[::1]").
std::string bareHost(const std::string& host);

// Whether two host texts name the same address: IP literals are compared by value (so "::1" and
// "0::1" match), names as whole texts without regard to case. Never a substring match.
bool sameHost(const std::string& a, const std::string& b);

// A port of 1..65535 as decimal text; other values throw Utilities::Exception.
std::string icePortText(unsigned long port);
// Decimal digits only, 1..65535; other text throws Utilities::Exception.
std::string icePortText(const std::string& port);

} // namespace Utilities
