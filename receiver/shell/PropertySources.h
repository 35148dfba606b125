#pragma once

#include "Properties/ConfigFileParser.h"
#include "Properties/PropertyParser.h"
#include "receiver/ui/receiver/UserArchiveParser.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How start-up fills the receiver's settings from its sources, in this order: the administrator's
// file, the user's settings archive, the archive trackers, the command line, the file named by
// Properties.ConfigFile, and the removal of stale keys from the archive. Everything runs on the
// main thread before other threads exist.
namespace Receiver {

// The settings (keys below the root) that a source from outside (a connection file, a file or a
// call of an automation controller) may not set: paths the program writes or reads code and trust
// from, switches that weaken the checks of a sender, the channels that turn on the user's devices,
// what the log keeps, and the counts of sessions and threads. A session's copy
// ("Session.<n>.<key>") is refused like the key.
const std::vector<std::string>& connectionFileRefusedSettings();

// Why a source from outside may not set the full name: empty when it may. Refused besides the
// settings above: every ".IsMutable" companion and the root itself (mutability belongs to the
// administrator's file and the user), and every key of the Log, PerformanceLog and
// Program.Automation groups. Names outside the root are not decided here.
std::string outsideSourceRefusal(const std::string& name, const std::string& root);

// A connection file: a property file that the desktop or a bare command-line argument hands the
// program, hence outside input. Its lines apply with the source USER_CONFIG like those of any
// property file, except for what outsideSourceRefusal refuses, each dropped with a WARN line that
// names the key and why (never the value).
class ConnectionFileParser : public PropertyParser {
public:
    ConnectionFileParser(const std::shared_ptr<FileReader>& reader, const std::string& root);

    Utilities::IProperty::Source source() const override { return Utilities::IProperty::USER_CONFIG; }

    const std::vector<std::string>& refusedKeys() const { return m_refused; }
    // The numbers of its ill-formed lines (see ConfigFileParser).
    const std::vector<std::size_t>& rejectedLines() const { return m_rejectedLines; }

private:
    std::vector<std::string> m_refused;
    std::vector<std::size_t> m_rejectedLines;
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
