#include "PropertySources.h"

#include "CommandLineTranslator.h"
#include "receiver/globals/Globals.h"

#include "Properties/CommandLineParser.h"
#include "Properties/PropertiesGlobalAccessor.h"

#include "utilities/Cxx.h"
#include "utilities/Log/LogStream.h"
#include "utilities/NumberedName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <string>

namespace Receiver {

namespace {

std::string withoutQuotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// The key below the root, with a per-session prefix ("Session.<n>.") taken off, so that a session's
// copy of a refused setting is refused like the global one.
std::string refusalKey(const std::string& key)
{
    return Utilities::NumberedName::withoutPrefix(key, "Session.");
}

bool startsWithAny(const std::string& key, const std::vector<std::string>& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return key.compare(0, prefix.size(), prefix) == 0; });
}

// Start-up input the person gave that the program cannot use: the terminal is told as well as
// the log, since nothing else shows it (no window exists yet). A text the log already has is
// only written to the terminal.
void tellPerson(const std::string& text, bool alreadyLogged = false)
{
    if (!alreadyLogged) {
        LOG_WARN(text);
    }
    std::cerr << "telvane: " << text << std::endl;
}

// Whether the file at path can be read: empty, missing or unreadable paths give no reader. Only a
// path that exists but cannot be read is an error whatever the source; a missing file is worth a
// warning only when the user named it.
std::shared_ptr<FileReader> openPropertyFile(const std::string& path, Utilities::IProperty::Source source)
{
    namespace fs = std::filesystem;
    if (path.empty()) {
        return nullptr;
    }
    std::error_code error;
    const auto status = fs::status(path, error);
    if (!fs::exists(status)) {
        if (source != Utilities::IProperty::ADMIN_CONFIG) {
            tellPerson("The settings file " + path + " does not exist; it is ignored");
        }
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        LOG_ERROR("The settings file " << path << " is not a regular file; it is ignored");
        tellPerson("The settings file " + path + " is not a regular file; it is ignored", true);
        return nullptr;
    }
    auto reader = std::make_shared<FileReader>(path);
    if (!reader->isOpen()) {
        LOG_ERROR("The settings file " << path << " cannot be read; it is ignored");
        tellPerson("The settings file " + path + " cannot be read; it is ignored", true);
        return nullptr;
    }
    return reader;
}

// Yes/no settings are named Is... (IsConnectOnStartup, IsMutable); their readers take "1" and
// "true" in any case as yes and everything else as no, so a typing slip would pass unseen.
bool isYesNoName(const std::string& name)
{
    const auto dot = name.rfind('.');
    const std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
    return last.size() > 2 && last.compare(0, 2, "Is") == 0 && std::isupper(static_cast<unsigned char>(last[2]));
}

bool isYesNoValue(std::string value)
{
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == "0" || value == "1" || value == "true" || value == "false";
}

// The unusable parts of one person-given source ("on the command line", "in <file>"): its
// ill-formed lines, which its parser has logged, and the yes/no settings it cannot mean.
void reportUnusable(const PropertyParser& parser, const std::vector<std::size_t>& rejectedLines,
                    const std::string& path)
{
    for (const std::size_t line : rejectedLines) {
        tellPerson("Ignoring ill-formed line " + std::to_string(line) + " of " + path +
                       ": a property line is a name, '=' and a value",
                   true);
    }
    const std::string where = path.empty() ? "on the command line" : "in " + path;
    for (const ParseEntry& entry : parser.entries()) {
        if (isYesNoName(entry.name) && !isYesNoValue(entry.value)) {
            tellPerson("The value \"" + entry.value + "\" of " + entry.name + " " + where +
                       " is none of 0, 1, true and false; it reads as false");
        }
    }
}

} // namespace

const std::vector<std::string>& connectionFileRefusedSettings()
{
    static const std::vector<std::string> refused = {
        // Paths the program writes, or reads code and trust from, and switches that weaken the
        // checks of a sender.
        "Log.Filename",
        "Directory",
        "Program.DirectoryFiles",
        "Network.Certificate.VerificationPolicy",
        "Network.CertificateVerification.CheckName",
        "Network.CertificateVerification.CA.Path",
        "Network.CertificateVerification.CA.Location",
        "Network.CertificateVerification.MaxChainSize",
        "EnableLegacySecurity",
        "Program.Automation.Ice.ProxyFile",
        "Properties.ConfigFile",
        "Properties.AutomationApi.UnRestricted",
        "Gestures.Configuration.ConfigFilePath",
        "Video.Components.PluginDir",
        // Channels that reach the user's devices and data: only the user turns them on.
        "Mic",
        "Mic.IsEnabled",
        "Audio",
        "Audio.IsEnabled",
        "Audio.Linux.DeviceName",
        "Audio.Linux.RecorderApi",
        "Usb",
        "Usb.IsEnabled",
        "Usb.ActiveSession",
        "Smartcard.IsEnabled",
        "Smartcard.LogProtocol",
        "Clipboard",
        "Clipboard.IsEnabled",
        "Clipboard.FilterString",
        // What the log records, and where and how much of it is kept.
        "Log",
        "Log.IsFileLoggerEnabled",
        "Log.Level",
        "Log.MaxFileSize",
        // Resource counts: how many sessions and threads the run may make.
        "Session.NumSessions",
        "MaxSenderListSize",
        "Decoder.ThreadPoolSize",
        "ImageCodec.DecodePipeline.Threads",
        "Video.Decoders.Tavix.Threads",
        "Video.Encoders.Tavix.Threads",
        // The user's own secrets and the identity of this run.
        "Security.PasswordScramblerKey",
        "AuthenticatorId",
        "ParentProcessId",
    };
    return refused;
}

std::string mutabilityRefusal(const std::string& name, const std::string& root)
{
    if (name == root || Cxx::endsWith(name, ".IsMutable")) {
        return "a setting's mutability is for the administrator and the user to decide";
    }
    return "";
}

std::string outsideSourceRefusal(const std::string& name, const std::string& root)
{
    // Groups whose every present and future key is the user's or the administrator's alone; the
    // Program group holds the start-up switches (usage, version, splash, automation, the program's
    // path), which are the command line's.
    static const std::vector<std::string> refusedGroups = {"Log.", "PerformanceLog.", "Program."};
    const std::string mutability = mutabilityRefusal(name, root);
    if (!mutability.empty()) {
        return mutability;
    }
    const std::string prefix = root + ".";
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return "";
    }
    const std::string key = refusalKey(name.substr(prefix.size()));
    const auto& refused = connectionFileRefusedSettings();
    if (std::find(refused.begin(), refused.end(), key) != refused.end() || startsWithAny(key, refusedGroups)) {
        return "it is for the user or the administrator to set";
    }
    return "";
}

RestrictedFileParser::RestrictedFileParser(const std::shared_ptr<FileReader>& reader,
                                           Utilities::IProperty::Source source, const Rule& rule,
                                           const std::string& fileName)
    : m_source(source)
{
    ConfigFileParser lines(reader, source);
    m_rejectedLines = lines.rejectedLines();
    while (lines.continueParsing()) {
        ParseEntry entry = lines.parseNext();
        if (entry.name.size() > MAX_OUTSIDE_SETTING_NAME_LENGTH) {
            constexpr std::size_t shown = 64;
            LOG_WARN("Ignoring " << entry.name.substr(0, std::min(shown, entry.name.find('\0'))) << "... in "
                                 << fileName << ": its name of " << entry.name.size()
                                 << " characters exceeds the limit of " << MAX_OUTSIDE_SETTING_NAME_LENGTH);
            m_refused.push_back(entry.name.substr(0, shown));
            continue;
        }
        const auto nul = entry.name.find('\0');
        std::string refusal = rule(entry.name);
        if (nul != std::string::npos || entry.value.find('\0') != std::string::npos) {
            refusal = "its name or value holds a NUL byte";
        }
        if (!refusal.empty()) {
            entry.name.resize(std::min(nul, entry.name.size()));
            LOG_WARN("Ignoring " << entry.name << " in " << fileName << ": " << refusal);
            m_refused.push_back(entry.name);
            continue;
        }
        addParsedProperty(std::move(entry));
    }
}

ConnectionFileParser::ConnectionFileParser(const std::shared_ptr<FileReader>& reader, const std::string& root)
    : RestrictedFileParser(
          reader, Utilities::IProperty::USER_CONFIG,
          [root](const std::string& name) {
              const std::string refusal = outsideSourceRefusal(name, root);
              return refusal.empty() ? refusal : "a connection file may not set it (" + refusal + ")";
          },
          "the connection file " + (reader ? reader->path() : std::string()))
{
}

std::shared_ptr<UserProperties> initializePropertiesSystem()
{
    auto properties = std::make_shared<UserProperties>();
    PropertiesGlobalAccessor::Initialize(properties);
    return properties;
}

std::shared_ptr<ConfigFileParser> createConfigFileParser(const std::string& path, Utilities::IProperty::Source source)
{
    auto reader = openPropertyFile(path, source);
    // A reader over no file reads as empty, so the caller drains an empty parser.
    return std::make_shared<ConfigFileParser>(reader ? reader : std::make_shared<FileReader>(""), source);
}

std::shared_ptr<ConnectionFileParser> createConnectionFileParser(const std::string& path, const std::string& root)
{
    auto reader = openPropertyFile(path, Utilities::IProperty::USER_CONFIG);
    std::error_code error;
    const auto size = reader ? std::filesystem::file_size(path, error) : 0;
    if (reader && (error || size > MAX_CONNECTION_FILE_BYTES)) {
        LOG_ERROR("The connection file " << path << " has " << size << " bytes, over the limit of "
                                         << MAX_CONNECTION_FILE_BYTES << "; it is ignored");
        reader.reset();
    }
    return std::make_shared<ConnectionFileParser>(reader ? reader : std::make_shared<FileReader>(""), root);
}

std::shared_ptr<UserArchiveParser> parseProperties(const std::shared_ptr<UserProperties>& properties,
                                                   std::uint32_t argc, const char* const* argv)
{
    properties->parseProperties(
        createConfigFileParser(Globals::propertiesConfigFile, Utilities::IProperty::ADMIN_CONFIG));

    auto archive = std::make_shared<UserArchiveParser>("Tavix", Globals::PERSISTENT_PROPERTIES_FILE);
    properties->parseProperties(archive);

    properties->installDefaultTrackers();

    auto translator = std::make_shared<CommandLineTranslator>(properties);
    auto commandLine = std::make_shared<CommandLineParser>(argc, argv, translator);
    for (const std::string& rejected : commandLine->rejectedArguments()) {
        tellPerson("Ignoring the command-line argument " + rejected + "; -help lists the options", true);
    }
    reportUnusable(*commandLine, {}, std::string());
    properties->parseProperties(commandLine);

    std::string configFile;
    try {
        configFile = properties->getPropertyValue("Properties.ConfigFile");
    } catch (const std::exception&) {
        configFile.clear();
    }
    const bool isConnectionFile =
        !translator->connectionFile().empty() && Cxx::trim(configFile) == Cxx::trim(translator->connectionFile());
    configFile = withoutQuotes(configFile);
    if (isConnectionFile) {
        parseConnectionFile(properties, configFile);
    } else {
        auto file = createConfigFileParser(configFile, Utilities::IProperty::USER_CONFIG);
        reportUnusable(*file, file->rejectedLines(), configFile);
        properties->parseProperties(file);
    }

    cleanupArchiveProperties(properties, *archive);
    return archive;
}

void parseConnectionFile(const std::shared_ptr<UserProperties>& properties, const std::string& path)
{
    auto file = createConnectionFileParser(path, properties->getRootId());
    reportUnusable(*file, file->rejectedLines(), path);
    properties->parseProperties(file);
}

void cleanupArchiveProperties(const std::shared_ptr<UserProperties>& properties, UserArchiveParser& archive)
{
    std::vector<std::string> names;
    const auto deprecated = properties->getAllDeprecatedProperties();
    for (const auto& entry : deprecated) {
        names.push_back(entry.first);
    }
    archive.removeProperties(names);
    for (const auto& entry : deprecated) {
        if (entry.second->getSource() != Utilities::IProperty::ARCHIVE) {
            continue;
        }
        LOG_INFO("Removing " << entry.first << " from the properties archive as it is deprecated.");
        properties->removeProperty(entry.first);
    }

    names.clear();
    for (const auto& entry : properties->getAllNonSavedProperties()) {
        names.push_back(entry.first);
    }
    archive.removeProperties(names);
}

} // namespace Receiver
