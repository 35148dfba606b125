#pragma once

#include <Ice/Identity.h>

#include <stdexcept>
#include <string>

namespace MediaStream {

// Refusal of a name the sender chose (a stream id) or a host text before either becomes part of
// an Ice identity or endpoint; the text names the field and the limit.
class StreamNameException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The names a sender hands out for its streams are used as Ice identities on the receiver's
// adapters and the sender's; they are checked first so that no escape, separator or endpoint
// syntax of the sender's can reach Ice's parsers.
class StreamNames {
public:
    static constexpr std::size_t kMaxIdLength = 128;
    static constexpr std::size_t kMaxHostLength = 255;

    // Letters, digits, '-', '_' and '.'; 1 to kMaxIdLength characters.
    static bool isValidId(const std::string& id);
    // The identity (category, name) after both were checked; throws StreamNameException naming
    // the field otherwise.
    static Ice::Identity identity(const std::string& category, const std::string& name, const char* field);
    // A host name or address: letters, digits, '-', '.', ':' (IPv6); 1 to kMaxHostLength.
    static void checkHost(const std::string& host);
    // The text shown in a log line for a refused name: printable ASCII, the rest as \xNN, cut.
    static std::string printable(const std::string& text, std::size_t limit = 64);
};

} // namespace MediaStream
