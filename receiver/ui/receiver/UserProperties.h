#pragma once

#include "QProperty.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"

#include "utilities/CxxConvert.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

namespace Receiver {

// The root id of the receiver's settings.
inline const std::string PropBaseName = "Telvane";

// The setting that holds the one-byte key of saved "XOR" passwords (decimal, 0 to 255).
inline const std::string PASSWORD_SCRAMBLER_KEY_PROPERTY = "Security.PasswordScramblerKey";

// The receiver's property system: every user setting as a QProperty under the root "Telvane", the
// naming rules of per-session and display keys (created on their first assignment), the rule of
// which settings persist in the user's archive, the queries start-up and the UI use, the archive
// trackers, property files and the listing in the log.
//
// One instance per process, made by start-up and published through PropertiesGlobalAccessor.
// Threads: no lock of its own (see PropertiesSystem); values change on any thread and QProperty
// carries the announcement to the UI thread. Values of names containing "Password" never reach a
// log line, a listing, a property file or the archive.
class UserProperties : public Utilities::PropertiesSystem {
public:
    using QPropertyMap = std::map<std::string, Utilities::QProperty*>;

    // Registers the settings table; reads no source and installs no tracker.
    UserProperties();
    // A child system under parent's root and id, without the table; parent must outlive it.
    UserProperties(std::string id, const UserProperties* parent);

    using Utilities::PropertiesSystem::addProperty;

    // Registration. Failures of registerProperty (empty, existing or companion name) propagate.
    void add(std::string name, std::string defaultValue, bool saved, bool isMutable, Source source);
    void add(const std::string& name, std::string defaultValue, PropertyState state, bool saved, bool isMutable,
             Source source);
    // A mutable setting; a saved one gets its archive tracker at once.
    void addDynamicProperty(const std::string& name, std::string defaultValue, PropertyState state, bool saved,
                            const Source& source);
    void addDynamicProperty(std::string name, std::string defaultValue, bool saved, Source source);
    // False, and nothing changes, when the name exists.
    virtual bool addProperty(std::string name, std::string defaultValue);
    virtual bool addProperty(std::string name, std::string defaultValue, bool saved);
    // name is a template with "#" for the session number; false when it yields no per-session name
    // or the name exists.
    virtual bool addPerSessionProperty(std::string name, std::string defaultValue, int session, PropertyState state,
                                       Source source);

    std::shared_ptr<Utilities::IProperty> createProperty(PropertyInfo info, Source source) const override;
    std::shared_ptr<Utilities::IProperties> createSubProperties(std::string subId) const override;

    // Assignment: creates a per-session, display or deprecated-pattern name on first use, applies an
    // archive value only to a saved setting, and hands the rest to the base. False for an unknown
    // name of no such family.
    virtual bool setProperty(std::string name, std::string value, Source source);
    // setProperty without its result; every parser's entries come through here.
    void setPropertyValue(const std::string& name, const std::string& value, const Source& source) override;
    virtual void createDynamicProperty(const std::string& name, const std::string& value, const Source& source);

    // Names.
    virtual std::string buildPerSessionPropertyName(const std::string& name, int session);
    virtual bool doesNameContainMatchToRegExString(const std::string& name, const std::string& pattern) const;
    virtual bool isSessionProperty(const std::string& name);
    virtual bool isDisplayProperty(const std::string& name) const;
    virtual bool isDeprecatedProperty(const std::string& name);
    // The rule for new settings; an existing setting's flag is QProperty::isSaved.
    virtual bool isSaved(const std::string& name) const;
    virtual bool isDynamicProperty(const std::string& name);

    // Lookup: null for a name that does not exist; for a ".IsMutable" name, the companion.
    std::shared_ptr<Utilities::QProperty> getQProperty(const std::string& name) const;
    Utilities::QProperty* operator[](const std::string& name) const override;
    static Utilities::QProperty* getPropertyObject(const std::string& name);
    static const Utilities::QProperty* getPropertyObjectConst(const std::string& name);

    // Queries, by full name.
    virtual QPropertyMap getAllUserPropertiesBeginningWith(const std::string& prefix);
    virtual QPropertyMap getAllDeprecatedProperties();
    virtual QPropertyMap getAllNonSavedProperties();
    virtual QPropertyMap getPerSessionDisplayProperties(int session);
    virtual QPropertyMap getDisplayProperties();
    virtual bool isAnyPerSessionDisplayPropertyEnabled();
    virtual bool isAnyGlobalDisplayPropertyEnabled();

    // Gives every saved setting its archive tracker, unless the program runs embedded.
    virtual void installDefaultTrackers();

    // Writes every setting but secrets as a property file, replacing path only when it is absent or a
    // regular file, through a temporary file renamed over it. A setting whose line would not read
    // back as that setting (a line break in its value, a name the grammar would change) is left
    // out with a WARN line, so that no value can turn into a setting of its own on loading. False,
    // with an ERROR line, when the path is refused or the file cannot be written; an existing file
    // is then left as it was.
    virtual bool save(const std::string& path);
    // Reads a property file with the source COMMANDLINE. False, with an ERROR line, when path is not
    // a readable regular file; nothing is applied then.
    virtual bool load(const std::string& path);

    // Logs the property file in use and every setting of the global system at INFO.
    static void printProperties();

    // Typed access to the global system; a failure gives the zero value or is swallowed.
    template <typename T> static T get(const std::string& name);
    template <typename T> static void set(const std::string& name, const T& value, Source source);
    template <typename T> static T getDefaultValue(const std::string& name);

    // The key of saved "XOR" passwords: the setting's value, or the built-in default with a WARN line
    // when the setting is missing or outside 0..255.
    static unsigned char passwordScramblerKey();

private:
    void registerTable();
};

template <typename T> T UserProperties::get(const std::string& name)
{
    T value{};
    try {
        Cxx::Internal::fromString<T>()(value, PropertiesGlobalAccessor::Properties()->getPropertyValue(name));
    } catch (const std::exception&) {
        return T{};
    }
    return value;
}

template <typename T> void UserProperties::set(const std::string& name, const T& value, Source source)
{
    try {
        std::string text;
        if constexpr (std::is_same<T, QString>::value) {
            text = value.toStdString();
        } else {
            text = Cxx::Internal::toString<T>()(value);
        }
        PropertiesGlobalAccessor::Properties()->setPropertyValue(name, text, source);
    } catch (const std::exception&) {
        // The settings a caller writes this way are best effort: a missing setting changes nothing.
    }
}

template <typename T> T UserProperties::getDefaultValue(const std::string& name)
{
    try {
        return PropertiesGlobalAccessor::Properties()->getProperty(name)->getDefaultValueAs<T>();
    } catch (const std::exception&) {
        return T{};
    }
}

} // namespace Receiver
