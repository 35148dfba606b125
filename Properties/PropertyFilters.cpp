#include "PropertyFilters.h"

Utilities::IProperties::PropertyList
StartsWithFilter::operator()(const Utilities::IProperties::PropertyMap& properties) const
{
    Utilities::IProperties::PropertyList kept;
    for (auto it = properties.lower_bound(m_prefix); it != properties.end(); ++it) {
        if (it->first.compare(0, m_prefix.size(), m_prefix) == 0) {
            kept.push_back(it->second);
        }
    }
    return kept;
}

Utilities::IProperties::PropertyList
SavedFilter::operator()(const Utilities::IProperties::PropertyMap& properties) const
{
    Utilities::IProperties::PropertyList kept;
    for (const auto& entry : properties) {
        if (isSaved(entry.second)) {
            kept.push_back(entry.second);
        }
    }
    return kept;
}

bool SavedFilter::isSaved(std::shared_ptr<Utilities::IProperty> property) const
{
    try {
        return property->getTracker(SAVE_TRACKER_ID) != nullptr;
    } catch (...) {
        return false;
    }
}

bool NonSavedFilter::isSaved(std::shared_ptr<Utilities::IProperty> property) const
{
    return !SavedFilter::isSaved(std::move(property));
}

Utilities::IProperties::PropertyList
DeprecatedFilter::operator()(const Utilities::IProperties::PropertyMap& properties) const
{
    Utilities::IProperties::PropertyList kept;
    for (const auto& entry : properties) {
        if (entry.second->getState().isDeprecated()) {
            kept.push_back(entry.second);
        }
    }
    return kept;
}
