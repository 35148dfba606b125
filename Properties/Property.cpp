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

// Every inheritance marker in value replaced by current, taken literally. Scanned by hand so that
// the current value is inserted as it stands: a value holding "$&" or "$1" would be read as a back
// reference by a regular-expression replacement.
std::string substituteInheritance(const std::string& value, const std::string& current)
{
    if (value.find('$') == std::string::npos) {
        return value;
    }
    std::string result;
    result.reserve(value.size() + current.size());
    std::size_t pos = 0;
    while (pos < value.size()) {
        if (isInheritMarkerAt(value, pos)) {
            result += current;
            pos += INHERIT_MARKER_SIZE;
        } else {
            result += value[pos++];
        }
    }
    return result;
}

std::string sourceText(IProperty::Source source)
{
    return Cxx::getParser<IProperty::Source>().toString(source);
}

} // namespace

Property::Property(const IProperties* owner, PropertyInfo info, Source source)
    : m_owner(owner), m_name(info.name), m_defaultValue(info.value), m_state(info.state), m_info(std::move(info)),
      m_source(source)
{
    if (m_owner == nullptr) {
        throw Exception("Invalid properties pointer");
    }
    if (m_name.empty()) {
        throw Exception("Empty name supplied");
    }
}

std::string Property::getValue() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_info.value;
}

bool Property::isMutable() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return isMutableLocked();
}

IProperty::Source Property::getSource() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_source;
}

PropertyState Property::getState() const
{
    return m_state;
}

PropertyInfo Property::getPropertyInfo() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_info;
}

std::string Property::handleInheritance(const std::string& value) const
{
    return substituteInheritance(value, getValue());
}

std::string Property::handleReset(const std::string& value) const
{
    return value.empty() ? m_defaultValue : value;
}

std::string Property::resolveLocked(const std::string& value) const
{
    return handleReset(substituteInheritance(value, m_info.value));
}

bool Property::canSourceChangeProperty(const Source& source) const
{
    return m_owner->isSourceUnrestricted(source) || isMutable();
}

void Property::setValue(std::string value, const Source& source)
{
    // An unchanged result is no change: the owner is not even asked for the source's rights.
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (resolveLocked(value) == m_info.value) {
            return;
        }
    }
    // Asked with no lock held: the answer reads another property through the tree, whose locks a
    // registration holds while it takes this property's change lock.
    const bool unrestricted = m_owner->isSourceUnrestricted(source);
    std::lock_guard<std::recursive_mutex> change(m_changeMutex);
    TrackerList trackers;
    std::string newValue;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Resolved again: another thread may have changed the value since the first look, and the
        // inheritance marker must stand for the value this change replaces.
        std::string result = resolveLocked(value);
        if (result == m_info.value) {
            return;
        }
        if (!unrestricted && !isMutableLocked()) {
            throw Exception("Source[" + sourceText(source) +
                            "] is not allowed to changed the value of property: " + m_name);
        }
        m_info.value = std::move(result);
        m_source = source;
        newValue = m_info.value;
        trackers = trackersLocked();
    }
    notifyTrackers(trackers, [&newValue](IPropertyChangeTracker& tracker) { tracker.propertyChanged(newValue); });
    warnIfDeprecated();
}

void Property::setMutable(bool isMutable, const Source& source)
{
    const bool unrestricted = m_owner->isSourceUnrestricted(source);
    std::lock_guard<std::recursive_mutex> change(m_changeMutex);
    TrackerList trackers;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!unrestricted && !isMutableLocked()) {
            throw Exception("Source[" + sourceText(source) +
                            "] is not allowed to changed the mutability of property: " + m_name);
        }
        if (isMutable == m_info.isMutable) {
            return;
        }
        m_info.isMutable = isMutable;
        trackers = trackersLocked();
    }
    notifyTrackers(trackers,
                   [isMutable](IPropertyChangeTracker& tracker) { tracker.propertyMutableChanged(isMutable); });
}

void Property::setControlMutable(bool controlMutable)
{
    std::lock_guard<std::recursive_mutex> change(m_changeMutex);
    TrackerList trackers;
    bool combined = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (controlMutable == m_controlMutable) {
            return;
        }
        m_controlMutable = controlMutable;
        combined = isMutableLocked();
        trackers = trackersLocked();
    }
    notifyTrackers(trackers, [combined](IPropertyChangeTracker& tracker) { tracker.propertyMutableChanged(combined); });
}

Property::TrackerList Property::trackersLocked() const
{
    // A snapshot, so that trackers added or removed by a tracker cannot invalidate the walk and every
    // tracker stays alive for its own call.
    TrackerList trackers;
    trackers.reserve(m_trackers.size());
    for (const auto& entry : m_trackers) {
        trackers.push_back(entry.second);
    }
    return trackers;
}

// A tracker that throws ends the change there: the value or flag stays stored, the trackers after
// it are not called, and its error reaches whoever made the change.
template <typename Call> void Property::notifyTrackers(const TrackerList& trackers, Call call) const
{
    for (const auto& tracker : trackers) {
        call(*tracker);
    }
}

void Property::warnIfDeprecated() const
{
    if (!m_state.isDeprecated()) {
        return;
    }
    LOG_WARN("Property[" << m_name << "] is deprecated and will be removed in a future release.");
    if (m_state.hasReplacement()) {
        LOG_WARN("Please update to this property: " << m_state.replacement());
    }
}

std::shared_ptr<IPropertyChangeTracker> Property::getTracker(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const auto found = m_trackers.find(id);
    if (found == m_trackers.end()) {
        throw Exception("No tracker installed with id: " + id);
    }
    return found->second;
}

bool Property::isTrackerInstalled(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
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
    // A replaced tracker is released after the lock: its destructor is outside code.
    std::shared_ptr<IPropertyChangeTracker> replaced;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::shared_ptr<IPropertyChangeTracker>& slot = m_trackers[std::move(id)];
    replaced = std::move(slot);
    slot = std::move(tracker);
}

void Property::removeTracker(const std::string& id)
{
    // The removed tracker is released after the lock: its destructor is outside code.
    std::shared_ptr<IPropertyChangeTracker> removed;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const auto found = m_trackers.find(id);
    if (found == m_trackers.end()) {
        return;
    }
    removed = std::move(found->second);
    m_trackers.erase(found);
}

} // namespace Utilities
