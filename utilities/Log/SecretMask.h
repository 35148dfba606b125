#pragma once

#include <string>

namespace Utilities {
namespace Log {

// True for keys whose values are secrets: any key whose name contains "Password" (in any case).
bool isSecretKey(const std::string& key);

// The value to print for a key: the value itself, or a fixed mask for a secret key, so that
// neither the secret nor its length reaches a log line or a listing.
std::string maskIfSecret(const std::string& key, const std::string& value);

// A machine identifier (serial number, firmware UUID, host name) as it may appear in a log at the
// usual levels: every character but the last four replaced by '*', a value of four characters or
// fewer wholly masked, an empty value left empty. Enough to tell two machines apart in a support
// case, too little to identify one.
std::string maskIdentifier(const std::string& value);

} // namespace Log
} // namespace Utilities
