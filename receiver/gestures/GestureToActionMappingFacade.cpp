#include "GestureToActionMappingFacade.h"

#include "receiver/system/TouchPreference.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace Receiver {

namespace {

typedef std::shared_lock<boost::shared_mutex> ReadLock;

Action notFoundAction()
{
    return Action{};
}

Action emptyAction()
{
    Action action;
    action.Name = EMPTY_ACTION_NAME;
    action.EventSequence = EMPTY_EVENT_SEQUENCE;
    return action;
}

} // namespace

std::string GestureToActionMappingFacade::m_crestalName = GestureActionMappingName;

std::shared_ptr<GestureToActionMappingFacade>
GestureToActionMappingFacade::create(std::shared_ptr<GestureToActionStorage> storage)
{
    return Crestal::CrestalObjectT<GestureToActionMappingFacade>::create(
        new GestureToActionMappingFacade(std::move(storage)));
}

GestureToActionMappingFacade::GestureToActionMappingFacade()
    : GestureToActionMappingFacade(std::make_shared<GestureToActionStorage>())
{
}

GestureToActionMappingFacade::GestureToActionMappingFacade(std::shared_ptr<GestureToActionStorage> storage)
    : m_storage(std::move(storage))
{
    LOG_DEBUG("GestureToActionMappingFacade - ctor ");
    initializeMappings();
    logMappings();
}

GestureToActionMappingFacade::~GestureToActionMappingFacade()
{
    LOG_DEBUG("GestureToActionMappingFacade - dtor ");
}

void GestureToActionMappingFacade::initializeMappings()
{
    auto touch = Crestal::CrestalRegistry::instance()->get<TouchPreference>(TouchPreference::m_crestalName);
    if (!touch->isTouchCapable()) {
        return;
    }
    try {
        {
            WriteLock lock(m_mutex);
            m_storage->readConfigFile(m_gestures, m_actions, m_mappings);
        }
        cleanUpOrphanedMappings();
    } catch (const Utilities::Exception&) {
        LOG_DEBUG("problem initializing data from the XML. Resetting to defaults.");
        WriteLock lock(m_mutex);
        m_storage->resetMappingsToDefaults(m_gestures, m_actions, m_mappings);
    }
}

void GestureToActionMappingFacade::logMappings() const
{
    ReadLock lock(m_mutex);
    LOG_DEBUG("found " << m_gestures.size() << " gestures, " << m_actions.size() << " actions and " << m_mappings.size()
                       << " mappings.");
    for (const auto& mapping : m_mappings) {
        if (findGestureByName(mapping.first) == m_gestures.end()) {
            continue;
        }
        const bool actionExists = findActionByName(mapping.second) != m_actions.end();
        LOG_DEBUG(mapping.first << " gesture mapped to " << (actionExists ? mapping.second : std::string()));
    }
}

void GestureToActionMappingFacade::cleanUpOrphanedMappings()
{
    std::vector<std::string> orphans;
    {
        ReadLock lock(m_mutex);
        for (const auto& mapping : m_mappings) {
            if (findActionByName(mapping.second) == m_actions.end()) {
                LOG_DEBUG("action " << mapping.second << " does not exist. Removing mappings that reference it");
                orphans.push_back(mapping.second);
            }
        }
    }
    WriteLock lock(m_mutex);
    for (const std::string& name : orphans) {
        deleteMapping(name, lock);
    }
}

bool GestureToActionMappingFacade::saveGestureToActionMappings()
{
    ReadLock lock(m_mutex);
    if (m_gestures.empty()) {
        return true;
    }
    return m_storage->writeConfigFile(m_gestures, m_actions, m_mappings);
}

void GestureToActionMappingFacade::resetMappingsToDefaults()
{
    LOG_INFO("");
    WriteLock lock(m_mutex);
    m_storage->resetMappingsToDefaults(m_gestures, m_actions, m_mappings);
}

void GestureToActionMappingFacade::addAction(const Action& action)
{
    LOG_DEBUG("");
    WriteLock lock(m_mutex);
    m_actions.push_back(action);
}

bool GestureToActionMappingFacade::updateAction(const Action& action)
{
    WriteLock lock(m_mutex);
    auto found = findActionByName(action.Name);
    if (found == m_actions.end()) {
        return false;
    }
    found->EventSequence = action.EventSequence;
    found->IsToggleable = action.IsToggleable;
    return true;
}

void GestureToActionMappingFacade::addActionAndMapping(const Gesture& gesture, const Action& action)
{
    addActionAndMapping(gesture.Name, action);
}

void GestureToActionMappingFacade::addActionAndMapping(const std::string& gestureName, const Action& action)
{
    LOG_DEBUG("");
    WriteLock lock(m_mutex);
    if (findActionByName(action.Name) == m_actions.end()) {
        m_actions.push_back(action);
    }
    addMapping(gestureName, action.Name, lock);
}

void GestureToActionMappingFacade::addMapping(const std::string& gestureName, const std::string& actionName)
{
    WriteLock lock(m_mutex);
    addMapping(gestureName, actionName, lock);
}

void GestureToActionMappingFacade::addMapping(const std::string& gestureName, const std::string& actionName,
                                              const WriteLock&)
{
    LOG_DEBUG("");
    if (findActionByName(actionName) == m_actions.end()) {
        LOG_DEBUG("action does not exist: " << actionName);
        return;
    }
    if (findGestureByName(gestureName) == m_gestures.end()) {
        LOG_DEBUG("gesture does not exist: " << gestureName);
        return;
    }
    m_mappings[gestureName] = actionName;
}

void GestureToActionMappingFacade::deleteAction(const Action& action)
{
    deleteAction(action.Name);
}

void GestureToActionMappingFacade::deleteAction(const std::string& actionName)
{
    LOG_DEBUG("");
    WriteLock lock(m_mutex);
    deleteMapping(actionName, lock);
    auto found = findActionByName(actionName);
    if (found != m_actions.end()) {
        m_actions.erase(found);
    }
}

void GestureToActionMappingFacade::deleteMapping(const Gesture& gesture)
{
    deleteMapping(gesture.Name);
}

void GestureToActionMappingFacade::deleteMapping(const std::string& gestureName)
{
    LOG_DEBUG("");
    WriteLock lock(m_mutex);
    m_mappings.erase(gestureName);
}

void GestureToActionMappingFacade::deleteMappingsByActionName(const std::string& actionName)
{
    WriteLock lock(m_mutex);
    deleteMapping(actionName, lock);
}

void GestureToActionMappingFacade::deleteMapping(const std::string& actionName, const WriteLock&)
{
    LOG_DEBUG("");
    for (auto it = m_mappings.begin(); it != m_mappings.end();) {
        it = it->second == actionName ? m_mappings.erase(it) : std::next(it);
    }
}

void GestureToActionMappingFacade::renameAction(const std::string& oldName, const std::string& newName)
{
    LOG_DEBUG("");
    WriteLock lock(m_mutex);
    auto found = findActionByName(oldName);
    if (found == m_actions.end()) {
        LOG_DEBUG("could not find action: " << oldName);
        return;
    }
    found->Name = newName;
}

void GestureToActionMappingFacade::renameAction(const Action& action, const std::string& newName)
{
    renameAction(action.Name, newName);
}

GestureList GestureToActionMappingFacade::listGestures() const
{
    LOG_DEBUG("");
    ReadLock lock(m_mutex);
    return m_gestures;
}

ActionList GestureToActionMappingFacade::listActions() const
{
    LOG_DEBUG("");
    ReadLock lock(m_mutex);
    return m_actions;
}

MappingTable GestureToActionMappingFacade::listMappings() const
{
    ReadLock lock(m_mutex);
    return m_mappings;
}

Action GestureToActionMappingFacade::getMappedAction(const Gesture& gesture) const
{
    return getMappedAction(gesture.Name);
}

Action GestureToActionMappingFacade::getMappedAction(const std::string& gestureName) const
{
    ReadLock lock(m_mutex);
    auto mapping = m_mappings.find(gestureName);
    if (mapping == m_mappings.end()) {
        return emptyAction();
    }
    auto found = findActionByName(mapping->second);
    return found == m_actions.end() ? emptyAction() : *found;
}

Action GestureToActionMappingFacade::getAction(const std::string& actionName) const
{
    LOG_DEBUG("");
    ReadLock lock(m_mutex);
    auto found = findActionByName(actionName);
    return found == m_actions.end() ? notFoundAction() : *found;
}

bool GestureToActionMappingFacade::isActionSticky(const std::string& actionName) const
{
    return getAction(actionName).IsToggleable;
}

Gesture GestureToActionMappingFacade::getGesture(const std::string& gestureName) const
{
    ReadLock lock(m_mutex);
    auto found = findGestureByName(gestureName);
    return found == m_gestures.end() ? Gesture{} : *found;
}

Gesture GestureToActionMappingFacade::getGesture(const std::string& type, int numberOfFingers) const
{
    ReadLock lock(m_mutex);
    auto found = findGestureByTypeAndFingers(type, numberOfFingers);
    return found == m_gestures.end() ? Gesture{} : *found;
}

std::vector<std::int32_t> GestureToActionMappingFacade::getKeyboardSequence(const Action& action)
{
    std::vector<std::int32_t> keys;
    for (const Event& event : action.EventSequence) {
        if (event.Key != 0 && event.State == "Down") {
            keys.push_back(event.Key);
        }
    }
    return keys;
}

ActionList::iterator GestureToActionMappingFacade::findActionByName(const std::string& name)
{
    return std::find_if(m_actions.begin(), m_actions.end(), [&](const Action& a) { return a.Name == name; });
}

ActionList::const_iterator GestureToActionMappingFacade::findActionByName(const std::string& name) const
{
    return std::find_if(m_actions.begin(), m_actions.end(), [&](const Action& a) { return a.Name == name; });
}

GestureList::const_iterator GestureToActionMappingFacade::findGestureByName(const std::string& name) const
{
    return std::find_if(m_gestures.begin(), m_gestures.end(), [&](const Gesture& g) { return g.Name == name; });
}

GestureList::const_iterator GestureToActionMappingFacade::findGestureByTypeAndFingers(const std::string& type,
                                                                                      int fingers) const
{
    return std::find_if(m_gestures.begin(), m_gestures.end(),
                        [&](const Gesture& g) { return g.Type == type && g.NumberOfFingers == fingers; });
}

} // namespace Receiver
