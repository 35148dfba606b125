#pragma once

#include "Properties/ConfigFileParser.h"
#include "Properties/PropertyParser.h"
#include "receiver/ui/receiver/UserArchiveParser.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How start-up fills the receiver's settings from its sources, in this order: the administrator's
// file, the user's settings archive, the archive trackers, the command line, the file named by
// Properties.ConfigFile, and the removal of stale keys from the archive. Everything runs on the
// main thread before other threads exist.
namespace Receiver {

// The settings (keys below the root) that a connection file, someone else's file, may not set:
// paths the program writes or reads code and trust from, switches that weaken the checks of a
// sender, the channels that turn on the user's devices, what the log keeps, the counts of sessions
// and threads, and the user's own secrets and identity. A session's copy ("Session.<n>.<key>") is
// refused like the key.
const std::vector<std::string>& connectionFileRefusedSettings();

// Why a source outside the program's own may not set the full name: empty when it may. Every
// ".IsMutable" companion and the root itself are refused (mutability belongs to the
// administrator's file and the user). Names outside the root are not decided here.
std::string mutabilityRefusal(const std::string& name, const std::string& root);

// Why a connection file may not set the full name: empty when it may. Refused: what
// mutabilityRefusal refuses, the settings above, and every key of the Log, PerformanceLog and
// Program groups (the start-up switches are the command line's). Names outside the root are not
// decided here.
std::string outsideSourceRefusal(const std::string& name, const std::string& root);

// The longest setting name a file from outside may set: the longest real one, a per-session
// window setting with its mutability suffix, has under a hundred characters.
constexpr std::size_t MAX_OUTSIDE_SETTING_NAME_LENGTH = 1024;

// A property file from outside, applied with the given source like any property file, except for
// each entry that the rule refuses, whose name is longer than MAX_OUTSIDE_SETTING_NAME_LENGTH, or
// whose name or value holds a NUL byte (a text the file cannot mean, which a reader of C strings
// would cut): that entry is dropped with a WARN line that names the key (its first characters
// only, when too long), the file and why (never the value).
class RestrictedFileParser : public PropertyParser {
public:
    // Why the full name may not be set from the file; empty when it may.
    using Rule = std::function<std::string(const std::string& name)>;

    // fileName is how the log names the file ("the connection file /a/b.telvane").
    RestrictedFileParser(const std::shared_ptr<FileReader>& reader, Utilities::IProperty::Source source,
                         const Rule& rule, const std::string& fileName);

    Utilities::IProperty::Source source() const override { return m_source; }

    const std::vector<std::string>& refusedKeys() const { return m_refused; }
    // The numbers of its ill-formed lines (see ConfigFileParser).
    const std::vector<std::size_t>& rejectedLines() const { return m_rejectedLines; }

private:
    Utilities::IProperty::Source m_source;
    std::vector<std::string> m_refused;
    std::vector<std::size_t> m_rejectedLines;
};

// A connection file: a property file that the desktop or a bare command-line argument hands the
// program, hence outside input. Its lines apply with the source USER_CONFIG, except for what
// outsideSourceRefusal refuses.
class ConnectionFileParser : public RestrictedFileParser {
public:
    ConnectionFileParser(const std::shared_ptr<FileReader>& reader, const std::string& root);
};

// Creates the settings table and publishes it through PropertiesGlobalAccessor.
std::shared_ptr<UserProperties> initializePropertiesSystem();

// A parser of the file at path with the given source. An empty path, or a file that does not
// exist, gives no entries (a missing administrator's file is the usual case and is not logged; a
// missing file that the user named is a WARN); a path that exists but is no readable regular file
// is logged at ERROR and gives no entries.
std::shared_ptr<ConfigFileParser> createConfigFileParser(const std::string& path, Utilities::IProperty::Source source);
// A connection file holds a few dozen settings; a larger one is refused whole.
constexpr std::uintmax_t MAX_CONNECTION_FILE_BYTES = 1024 * 1024;

// As createConfigFileParser with USER_CONFIG, restricted as a connection file, and refused whole
// (ERROR line) when over MAX_CONNECTION_FILE_BYTES. A link is followed; what it names must be a
// regular file like any other settings file.
std::shared_ptr<ConnectionFileParser> createConnectionFileParser(const std::string& path, const std::string& root);

// Reads every start-up source into properties in order; returns the archive parser, which the
// caller may drop. What the person gave that cannot be used (an argument that is no option nor
// setting, a named settings or connection file that is missing or unreadable, an ill-formed line
// of it, a yes/no setting whose value is none of 0, 1, true and false) is said on standard error
// and logged at WARN, naming the argument, the file and line or the setting; start-up goes on,
// since a caller may pass words meant for other programs.
std::shared_ptr<UserArchiveParser> parseProperties(const std::shared_ptr<UserProperties>& properties,
                                                   std::uint32_t argc, const char* const* argv);
// A connection file that the desktop hands over after the command line has been acted on.
void parseConnectionFile(const std::shared_ptr<UserProperties>& properties, const std::string& path);
// Removes the keys of deprecated and of unsaved settings from the archive, and drops deprecated
// settings whose value came from it.
void cleanupArchiveProperties(const std::shared_ptr<UserProperties>& properties, UserArchiveParser& archive);

} // namespace Receiver
