#include "PropertySources.h"

#include "CommandLineTranslator.h"
#include "Globals.h"

#include "Properties/CommandLineParser.h"
#include "Properties/PropertiesGlobalAccessor.h"

#include "utilities/Cxx.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <filesystem>
#include <regex>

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
    static const std::regex perSession("^Session\\.[0-9]+\\.");
    return std::regex_replace(key, perSession, "", std::regex_constants::format_first_only);
}

bool startsWithAny(const std::string& key, const std::vector<std::string>& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return key.compare(0, prefix.size(), prefix) == 0; });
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
            LOG_WARN("The settings file " << path << " does not exist; it is ignored");
        }
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        LOG_ERROR("The settings file " << path << " is not a regular file; it is ignored");
        return nullptr;
    }
    auto reader = std::make_shared<FileReader>(path);
    if (!reader->isOpen()) {
        LOG_ERROR("The settings file " << path << " cannot be read; it is ignored");
        return nullptr;
    }
    return reader;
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
    };
    return refused;
}

std::string outsideSourceRefusal(const std::string& name, const std::string& root)
{
    // Groups whose every present and future key is the user's or the administrator's alone.
    static const std::vector<std::string> refusedGroups = {"Log.", "PerformanceLog.", "Program.Automation."};
    if (name == root || Cxx::endsWith(name, ".IsMutable")) {
        return "a setting's mutability is for the administrator and the user to decide";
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

ConnectionFileParser::ConnectionFileParser(const std::shared_ptr<FileReader>& reader, const std::string& root)
{
    ConfigFileParser lines(reader, Utilities::IProperty::USER_CONFIG);
    while (lines.continueParsing()) {
        ParseEntry entry = lines.parseNext();
        const std::string refusal = outsideSourceRefusal(entry.name, root);
        if (!refusal.empty()) {
            LOG_WARN("Ignoring " << entry.name << " in the connection file " << reader->path()
                                 << ": a connection file may not set it (" << refusal << ")");
            m_refused.push_back(entry.name);
            continue;
        }
        addParsedProperty(std::move(entry));
    }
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
    properties->parseProperties(createConfigFileParser(Globals::propertiesConfigFile, Utilities::IProperty::ADMIN_CONFIG));

    auto archive = std::make_shared<UserArchiveParser>("Tavix", Globals::PERSISTENT_PROPERTIES_FILE);
    properties->parseProperties(archive);

    properties->installDefaultTrackers();

    auto translator = std::make_shared<CommandLineTranslator>(properties);
    properties->parseProperties(std::make_shared<CommandLineParser>(argc, argv, translator));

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
        properties->parseProperties(createConnectionFileParser(configFile, properties->getRootId()));
    } else {
        properties->parseProperties(createConfigFileParser(configFile, Utilities::IProperty::USER_CONFIG));
    }

    cleanupArchiveProperties(properties, *archive);
    return archive;
}

void parseConnectionFile(const std::shared_ptr<UserProperties>& properties, const std::string& path)
{
    properties->parseProperties(createConnectionFileParser(path, properties->getRootId()));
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
