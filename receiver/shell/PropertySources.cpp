#include "PropertySources.h"

#include "CommandLineTranslator.h"
#include "Globals.h"

#include "Properties/CommandLineParser.h"
#include "Properties/PropertiesGlobalAccessor.h"

#include "utilities/Cxx.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <filesystem>

namespace Receiver {

namespace {

std::string withoutQuotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

bool isRefusedInConnectionFile(const std::string& name, const std::string& root)
{
    const std::string suffix = ".IsMutable";
    const std::string key = Cxx::endsWith(name, suffix) ? name.substr(0, name.size() - suffix.size()) : name;
    const auto& refused = connectionFileRefusedSettings();
    return std::any_of(refused.begin(), refused.end(),
                       [&](const std::string& setting) { return key == root + "." + setting; });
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
        "Log.Filename",
        "Directory",
        "Program.DirectoryFiles",
        "Network.Certificate.VerificationPolicy",
        "Network.CertificateVerification.CheckName",
        "Network.CertificateVerification.CA.Path",
        "EnableLegacySecurity",
        "Program.Automation.Ice.ProxyFile",
        "Properties.ConfigFile",
        "Properties.AutomationApi.UnRestricted",
        "Gestures.Configuration.ConfigFilePath",
        "Video.Components.PluginDir",
    };
    return refused;
}

ConnectionFileParser::ConnectionFileParser(const std::shared_ptr<FileReader>& reader, const std::string& root)
{
    ConfigFileParser lines(reader, Utilities::IProperty::USER_CONFIG);
    while (lines.continueParsing()) {
        ParseEntry entry = lines.parseNext();
        if (isRefusedInConnectionFile(entry.name, root)) {
            LOG_WARN("Ignoring " << entry.name << " in the connection file " << reader->path()
                                 << ": a connection file may not set it");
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
