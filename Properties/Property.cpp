#include "Property.h"

#include "IProperties.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <utility>
#include <vector>

namespace Utilities {

namespace {

const std::string INHERIT_NAME = "inherit";
// "$", an opening bracket, the name and a closing bracket.
const std::size_t INHERIT_MARKER_SIZE = INHERIT_NAME.size() + 3;

bool isInheritMarkerAt(const std::string& text, std::size_t pos)
{
    if (text.size() - pos < INHERIT_MARKER_SIZE || text[pos] != '$') {
        return false;
    }
    const char open = text[pos + 1];
    const char close = text[pos + INHERIT_MARKER_SIZE - 1];
    return (open == '(' || open == '{') && (close == ')' || close == '}') &&
           text.compare(pos + 2, INHERIT_NAME.size(), INHERIT_NAME) == 0;
}

std::string sourceText(IProperty::Source source)
{
    return Cxx::getParser<IProperty::Source>().toString(source);
}

} // namespace

Property::Property(const IProperties* owner, PropertyInfo info, Source source)
    : m_owner(owner), m_info(std::move(info)), m_source(source)
{
    if (m_owner == nullptr) {
        throw Exception("Invalid properties pointer");
    }
    if (m_info.name.empty()) {
        throw Exception("Empty name supplied");
    }
    m_defaultValue = m_info.value;
}

std::string Property::handleInheritance(const std::string& value) const
{
    // Scanned by hand so that the current value is inserted as it stands: a value holding "$&" or
    // "$1" would be read as a back reference by a regular-expression replacement.
    if (value.find('$') == std::string::npos) {
        return value;
    }
    std::string result;
    result.reserve(value.size());
    std::size_t pos = 0;
    while (pos < value.size()) {
        if (isInheritMarkerAt(value, pos)) {
            result += m_info.value;
            pos += INHERIT_MARKER_SIZE;
        } else {
            result += value[pos++];
        }
    }
    return result;
}

std::string Property::handleReset(const std::string& value) const
{
    return value.empty() ? m_defaultValue : value;
}

bool Property::canSourceChangeProperty(const Source& source) const
{
    return m_owner->isSourceUnrestricted(source) || isMutable();
}

void Property::setValue(std::string value, const Source& source)
{
    std::string result = handleReset(handleInheritance(value));
    if (result == m_info.value) {
        return;
    }
    if (!canSourceChangeProperty(source)) {
        throw Exception("Source[" + sourceText(source) +
                        "] is not allowed to changed the value of property: " + m_info.name);
    }
    m_info.value = std::move(result);
    m_source = source;
    const std::string newValue = m_info.value;
    notifyTrackers("value", [&newValue](IPropertyChangeTracker& tracker) { tracker.propertyChanged(newValue); });
    warnIfDeprecated();
}

void Property::setMutable(bool isMutable, const Source& source)
{
    if (!canSourceChangeProperty(source)) {
        throw Exception("Source[" + sourceText(source) +
                        "] is not allowed to changed the mutability of property: " + m_info.name);
    }
    if (isMutable == m_info.isMutable) {
        return;
    }
    m_info.isMutable = isMutable;
    notifyTrackers("mutability",
                   [isMutable](IPropertyChangeTracker& tracker) { tracker.propertyMutableChanged(isMutable); });
}

void Property::setControlMutable(bool controlMutable)
{
    if (controlMutable == m_controlMutable) {
        return;
    }
    m_controlMutable = controlMutable;
    const bool combined = isMutable();
    notifyTrackers("mutability",
                   [combined](IPropertyChangeTracker& tracker) { tracker.propertyMutableChanged(combined); });
}

template <typename Call> void Property::notifyTrackers(const char* what, Call call) const
{
    // A snapshot, so that trackers added or removed by a tracker cannot invalidate the walk and every
    // tracker stays alive for its own call.
    std::vector<std::shared_ptr<IPropertyChangeTracker>> trackers;
    trackers.reserve(m_trackers.size());
    for (const auto& entry : m_trackers) {
        trackers.push_back(entry.second);
    }
    for (const auto& tracker : trackers) {
        try {
            call(*tracker);
        } catch (const std::exception& e) {
            LOG_ERROR("Tracker[" << tracker->id() << "] failed on the " << what
                                 << " change of property: " << m_info.name << ": " << e.what());
        } catch (...) {
            LOG_ERROR("Tracker[" << tracker->id() << "] failed on the " << what
                                 << " change of property: " << m_info.name << ": unknown error");
        }
    }
}

void Property::warnIfDeprecated() const
{
    if (!m_info.state.isDeprecated()) {
        return;
    }
    LOG_WARN("Property[" << m_info.name << "] is deprecated and will be removed in a future release.");
    if (m_info.state.hasReplacement()) {
        LOG_WARN("Please update to this property: " << m_info.state.replacement());
    }
}

std::shared_ptr<IPropertyChangeTracker> Property::getTracker(const std::string& id) const
{
    const auto found = m_trackers.find(id);
    if (found == m_trackers.end()) {
        throw Exception("No tracker installed with id: " + id);
    }
    return found->second;
}

bool Property::isTrackerInstalled(const std::string& id) const
{
    return m_trackers.count(id) != 0;
}

void Property::registerTracker(std::shared_ptr<IPropertyChangeTracker> tracker)
{
    if (!tracker) {
        throw Exception("Invalid tracker supplied");
    }
    std::string id = tracker->id();
    if (id.empty()) {
        throw Exception("Empty id supplied");
    }
    m_trackers[std::move(id)] = std::move(tracker);
}

void Property::removeTracker(const std::string& id)
{
    m_trackers.erase(id);
}

} // namespace Utilities
