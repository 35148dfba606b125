#include "UserProperties.h"

#include "Properties/ConfigFileParser.h"
#include "Properties/FileReader.h"
#include "Properties/PropertyFilters.h"
#include "receiver/globals/Globals.h"

#include "utilities/Crypto/XorEncryptDecryptData.h"
#include "utilities/Cxx.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"
#include "utilities/NumberedName.h"

#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace Receiver {

namespace {

const std::string MUTABLE_SUFFIX = ".IsMutable";

// Settings that are never saved, whatever the table says: a session's connection details and the
// parent process.
bool isUnsavedName(const std::string& name)
{
    static const std::vector<std::string> sessionFields = {"Hostname", "Username", "Password", "PasswordFormat",
                                                           "IsConnectOnStartup"};
    if (name == "Telvane.ParentProcessId") {
        return true;
    }
    const std::size_t end = Utilities::NumberedName::partEnd(name, 0, "Telvane.Session.");
    return end != std::string::npos &&
           std::find(sessionFields.begin(), sessionFields.end(), name.substr(end)) != sessionFields.end();
}

// Names that count as deprecated by their form; none today (the empty pattern matches only "").
const std::regex& deprecatedProperties()
{
    static const std::regex pattern("");
    return pattern;
}

std::string withoutMutableSuffix(const std::string& name)
{
    return Cxx::endsWith(name, MUTABLE_SUFFIX) ? name.substr(0, name.size() - MUTABLE_SUFFIX.size()) : name;
}

UserProperties::QPropertyMap keyedByName(const Utilities::IProperties::PropertyList& list)
{
    UserProperties::QPropertyMap map;
    for (const auto& property : list) {
        if (auto* qproperty = dynamic_cast<Utilities::QProperty*>(property.get())) {
            map.emplace(property->getName(), qproperty);
        }
    }
    return map;
}

std::string sourceText(Utilities::IProperty::Source source)
{
    return Cxx::getParser<Utilities::IProperty::Source>().toString(source);
}

void logRaw(const std::string& text)
{
    g_logger.logMessage(Cxx::stringToWstring(text));
}

// Why the line of a setting would not read back as that setting through the property file
// grammar, or nothing. The format has no escapes that readers know, so a line break in a value
// would end its line and let the rest of the value be read as a setting of its own.
std::optional<std::string> unwritableReason(const std::string& name, const std::string& value)
{
    if (value.find_first_of("\r\n") != std::string::npos) {
        return std::string("its value holds a line break");
    }
    if (name.empty() || name.find_first_of("=\r\n") != std::string::npos || Cxx::trim(name) != name ||
        name.front() == '#' || name.front() == '-') {
        return std::string("its name would not read back as itself");
    }
    return std::nullopt;
}

// The text with its line breaks written as escapes, so that it stays on one log line.
std::string onOneLine(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    }
    return shown;
}

} // namespace

UserProperties::UserProperties() : Utilities::PropertiesSystem(PropBaseName)
{
    registerTable();
}

UserProperties::UserProperties(std::string id, const UserProperties* parent)
    : Utilities::PropertiesSystem(std::move(id), parent)
{
}

void UserProperties::add(std::string name, std::string defaultValue, bool saved, bool isMutable, Source source)
{
    add(name, std::move(defaultValue), PropertyState(), saved, isMutable, source);
}

void UserProperties::add(const std::string& name, std::string defaultValue, PropertyState state, bool saved,
                         bool isMutable, Source source)
{
    PropertyInfo info;
    info.name = name;
    info.value = std::move(defaultValue);
    info.isMutable = isMutable;
    info.state = std::move(state);
    registerProperty(std::move(info), source);
    if (auto property = getQProperty(name)) {
        property->setSaved(saved);
    }
}

void UserProperties::addDynamicProperty(const std::string& name, std::string defaultValue, PropertyState state,
                                        bool saved, const Source& source)
{
    add(name, std::move(defaultValue), std::move(state), saved, true, source);
    if (saved) {
        getQProperty(name)->initialSaveTracker();
    }
}

void UserProperties::addDynamicProperty(std::string name, std::string defaultValue, bool saved, Source source)
{
    addDynamicProperty(name, std::move(defaultValue), PropertyState(), saved, source);
}

bool UserProperties::addProperty(std::string name, std::string defaultValue)
{
    if (doesPropertyExist(name)) {
        return false;
    }
    addDynamicProperty(name, std::move(defaultValue), isSaved(name), Utilities::IProperty::DEFAULT);
    return true;
}

bool UserProperties::addProperty(std::string name, std::string defaultValue, bool saved)
{
    if (doesPropertyExist(name)) {
        return false;
    }
    addDynamicProperty(name, std::move(defaultValue), saved, Utilities::IProperty::DEFAULT);
    return true;
}

bool UserProperties::addPerSessionProperty(std::string name, std::string defaultValue, int session, PropertyState state,
                                           Source)
{
    const std::string fullName = buildPerSessionPropertyName(name, session);
    if (!isSessionProperty(fullName) || doesPropertyExist(fullName)) {
        return false;
    }
    const bool saved = !state.isDeprecated() && isSaved(fullName);
    // Always registered as a default, whoever asks: a value only comes from a source later.
    addDynamicProperty(fullName, std::move(defaultValue), std::move(state), saved, Utilities::IProperty::DEFAULT);
    return true;
}

std::shared_ptr<Utilities::IProperty> UserProperties::createProperty(PropertyInfo info, Source source) const
{
    return std::make_shared<Utilities::QProperty>(this, std::move(info), source);
}

std::shared_ptr<Utilities::IProperties> UserProperties::createSubProperties(std::string subId) const
{
    return std::make_shared<UserProperties>(std::move(subId), this);
}

bool UserProperties::setProperty(std::string name, std::string value, Source source)
{
    if (!doesPropertyExist(name)) {
        if (!isDynamicProperty(name)) {
            return false;
        }
        createDynamicProperty(name, value, source);
        return true;
    }
    if (source == Utilities::IProperty::ARCHIVE) {
        // Archive values apply only to saved settings. The plain properties the base makes for
        // itself (the root and its control setting) are no QProperty and are never saved.
        const auto property = getQProperty(name);
        if (!property || !property->isSaved()) {
            return true;
        }
    }
    Utilities::PropertiesSystem::setPropertyValue(name, value, source);
    return true;
}

void UserProperties::setPropertyValue(const std::string& name, const std::string& value, const Source& source)
{
    setProperty(name, value, source);
}

void UserProperties::createDynamicProperty(const std::string& name, const std::string& value, const Source& source)
{
    const bool deprecated = isDeprecatedProperty(name);
    const bool saved = isSaved(name);
    PropertyState state;
    if (deprecated) {
        state = PropertyState(PropertyState::Deprecated, 4294967295u, 4294967295u, 4294967295u, "");
    }
    addDynamicProperty(name, value, state, saved && !deprecated, source);
}

std::string UserProperties::buildPerSessionPropertyName(const std::string& name, int session)
{
    const std::string numbered = Cxx::replace(name, "\\.#\\.", "." + std::to_string(session) + ".");
    return removeIsMutableFlag(applyRootToProperty(numbered));
}

bool UserProperties::doesNameContainMatchToRegExString(const std::string& name, const std::string& pattern) const
{
    return std::regex_search(name, std::regex(pattern));
}

bool UserProperties::isSessionProperty(const std::string& name)
{
    return Utilities::NumberedName::holdsPart(name, ".Session.");
}

bool UserProperties::isDisplayProperty(const std::string& name) const
{
    return Utilities::NumberedName::holdsPart(name, ".Display.");
}

bool UserProperties::isDeprecatedProperty(const std::string& name)
{
    return std::regex_match(withoutMutableSuffix(name), deprecatedProperties());
}

bool UserProperties::isSaved(const std::string& name) const
{
    if (isUnsavedName(name)) {
        return false;
    }
    // A secret is never written to the archive in the clear, whatever family its name belongs to.
    if (Utilities::Log::isSecretKey(name)) {
        return false;
    }
    return !isDisplayProperty(name);
}

bool UserProperties::isDynamicProperty(const std::string& name)
{
    const bool deprecated = isDeprecatedProperty(name);
    const bool display = isDisplayProperty(name);
    const bool session = isSessionProperty(name);
    return deprecated || display || session;
}

std::shared_ptr<Utilities::QProperty> UserProperties::getQProperty(const std::string& name) const
{
    if (!doesPropertyExist(name)) {
        return nullptr;
    }
    auto property = std::dynamic_pointer_cast<Utilities::QProperty>(getProperty(name));
    if (property && hasMutableSuffix(name)) {
        return property->getMutableWrapper();
    }
    return property;
}

Utilities::QProperty* UserProperties::operator[](const std::string& name) const
{
    if (!doesPropertyExist(name)) {
        return nullptr;
    }
    return dynamic_cast<Utilities::QProperty*>(Utilities::PropertiesSystem::operator[](name));
}

Utilities::QProperty* UserProperties::getPropertyObject(const std::string& name)
{
    const auto system = std::dynamic_pointer_cast<UserProperties>(PropertiesGlobalAccessor::PropertiesPtr());
    return system ? system->getQProperty(name).get() : nullptr;
}

const Utilities::QProperty* UserProperties::getPropertyObjectConst(const std::string& name)
{
    return getPropertyObject(name);
}

UserProperties::QPropertyMap UserProperties::getAllUserPropertiesBeginningWith(const std::string& prefix)
{
    return keyedByName(filterProperties(StartsWithFilter(prefix)));
}

UserProperties::QPropertyMap UserProperties::getAllDeprecatedProperties()
{
    return keyedByName(filterProperties(DeprecatedFilter()));
}

UserProperties::QPropertyMap UserProperties::getAllNonSavedProperties()
{
    return keyedByName(filterProperties(NonSavedFilter()));
}

UserProperties::QPropertyMap UserProperties::getPerSessionDisplayProperties(int session)
{
    return getAllUserPropertiesBeginningWith(buildPerSessionPropertyName("Session.#.Display.", session));
}

UserProperties::QPropertyMap UserProperties::getDisplayProperties()
{
    return getAllUserPropertiesBeginningWith(applyRootToProperty("Display."));
}

bool UserProperties::isAnyPerSessionDisplayPropertyEnabled()
{
    for (const auto& entry : getAllUserPropertiesBeginningWith("Telvane.Session.")) {
        if (Utilities::NumberedName::isPerSessionDisplayName(entry.first)) {
            return true;
        }
    }
    return false;
}

bool UserProperties::isAnyGlobalDisplayPropertyEnabled()
{
    return !getDisplayProperties().empty();
}

void UserProperties::installDefaultTrackers()
{
    if (Globals::isEmbeddedReceiver) {
        return;
    }
    for (const auto& entry : properties()) {
        auto* property = dynamic_cast<Utilities::QProperty*>(entry.second.get());
        if (property != nullptr && property->isSaved()) {
            property->initialSaveTracker();
        }
    }
}

bool UserProperties::save(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The link itself, not its target: a name that leads elsewhere is not written through.
    const auto status = fs::symlink_status(path, error);
    if (path.empty() || (fs::exists(status) && !fs::is_regular_file(status))) {
        LOG_ERROR("Not saving the settings to " << path << ": only a regular file may be written");
        return false;
    }
    std::ostringstream text;
    for (const auto& entry : properties()) {
        if (Utilities::Log::isSecretKey(entry.first)) {
            continue;
        }
        const std::string value = entry.second->getValue();
        if (const auto reason = unwritableReason(entry.first, value)) {
            LOG_WARN("Not saving " << onOneLine(entry.first) << " to " << path << ": " << *reason
                                   << ", which a property file line cannot carry");
            continue;
        }
        text << entry.first << "=" << value << "\n";
    }
    // Written beside the target and renamed over it, so a failure leaves the old file whole.
    QSaveFile file(QString::fromStdString(path));
    const std::string content = text.str();
    // The file names the user's senders and settings: it is this user's alone, whatever a file it
    // replaces allowed.
    if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 ||
        file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size()) ||
        !file.commit()) {
        LOG_ERROR("Could not save the settings to " << path << ": " << file.errorString());
        return false;
    }
    return true;
}

bool UserProperties::load(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(fs::status(path, error))) {
        LOG_ERROR("Not loading settings from " << path << ": it is not a regular file");
        return false;
    }
    auto reader = std::make_shared<FileReader>(path);
    if (!reader->isOpen()) {
        LOG_ERROR("Could not open the settings file " << path);
        return false;
    }
    parseProperties(std::make_shared<ConfigFileParser>(reader, Utilities::IProperty::COMMANDLINE));
    return true;
}

void UserProperties::printProperties()
{
    std::shared_ptr<Utilities::IProperties> system;
    try {
        system = PropertiesGlobalAccessor::PropertiesPtr();
    } catch (const std::exception& e) {
        LOG_WARN("No settings to list: " << e.what());
        return;
    }
    if (!g_logger.isEnabled(Utilities::Log::INFO)) {
        return;
    }
    logRaw(std::string("INFO  - ") + "Properties file used: " + Globals::propertiesConfigFile + "\n");
    logRaw(std::string("INFO  - ") + "Current property values: " + "\n");
    for (const auto& entry : system->properties()) {
        const auto* property = dynamic_cast<const Utilities::QProperty*>(entry.second.get());
        if (property == nullptr || Utilities::Log::isSecretKey(entry.first)) {
            continue;
        }
        const bool deprecated = property->getState().isDeprecated();
        if (deprecated && !property->isUserSpecified()) {
            continue;
        }
        std::string line = "INFO  - ";
        line += deprecated ? "[DEPRECATED] " : "";
        line += property->getId() + "=" + property->getValue() + " Source: " + sourceText(property->getSource());
        line += property->isSaved() ? "" : " [Not saved]";
        line += " ";
        line += property->isMutable() ? "[Mutable]" : "[Immutable]";
        logRaw(line + "\n");
    }
}

unsigned char UserProperties::passwordScramblerKey()
{
    std::string text;
    try {
        text = PropertiesGlobalAccessor::Properties()->getPropertyValue(PASSWORD_SCRAMBLER_KEY_PROPERTY);
    } catch (const std::exception& e) {
        LOG_WARN("Using the built-in password scrambler key: " << e.what());
        return Utilities::kDefaultScramblerKey;
    }
    int key = -1;
    if (!Cxx::Internal::fromString<int>()(key, text) || key < 0 || key > 255) {
        // The value itself is a secret and stays out of the log.
        LOG_WARN("Using the built-in password scrambler key: " << PASSWORD_SCRAMBLER_KEY_PROPERTY
                                                               << " must be a number from 0 to 255");
        return Utilities::kDefaultScramblerKey;
    }
    return static_cast<unsigned char>(key);
}

} // namespace Receiver
