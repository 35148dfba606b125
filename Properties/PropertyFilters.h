#pragma once

#include "IProperties.h"

#include <memory>
#include <string>

// The id of the tracker that writes a setting to the user's archive; a property is saved exactly
// when a tracker of this id is installed on it.
constexpr const char SAVE_TRACKER_ID[] = "UserArchiveSaveTracker";

// Filters for IProperties::filterProperties. Each keeps entries of the map in its (ascending
// name) order and reads nothing but the map it is given.

// Entries whose full name begins with the prefix, byte for byte.
class StartsWithFilter {
public:
    explicit StartsWithFilter(std::string prefix) : m_prefix(std::move(prefix)) {}
    Utilities::IProperties::PropertyList operator()(const Utilities::IProperties::PropertyMap& properties) const;

private:
    std::string m_prefix;
};

// Entries whose property carries the archive save tracker.
class SavedFilter {
public:
    virtual ~SavedFilter() = default;
    Utilities::IProperties::PropertyList operator()(const Utilities::IProperties::PropertyMap& properties) const;
    virtual bool isSaved(std::shared_ptr<Utilities::IProperty> property) const;
};

// Entries whose property does not carry the archive save tracker.
class NonSavedFilter : public SavedFilter {
public:
    bool isSaved(std::shared_ptr<Utilities::IProperty> property) const override;
};

// Entries whose property is deprecated.
class DeprecatedFilter {
public:
    Utilities::IProperties::PropertyList operator()(const Utilities::IProperties::PropertyMap& properties) const;
};
