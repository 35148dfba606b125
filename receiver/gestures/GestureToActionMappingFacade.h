#pragma once

#include "GestureMapping.h"
#include "GestureToActionStorage.h"

#include "crestal/CrestalObjectT.h"
#include "receiver/gestures/IGestureActionMapping.h"

#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Receiver {

// The process-wide gesture-to-action model: the known gestures, the actions and the table that maps a
// gesture to an action, kept consistent and handed to the storage for persistence. Registered as
// "GestureToActionMappingFacade". Any thread: queries share one reader-writer lock, edits hold it
// exclusively for their whole change; the facade's lock is taken before the storage's.
class GestureToActionMappingFacade : public Crestal::CrestalObjectT<GestureToActionMappingFacade>,
                                     public IGestureActionMapping {
public:
    static std::string m_crestalName;

    // The registered facade; a facade over the storage is made and registered when none is yet.
    // Construction reads the file on a touch-capable machine and throws Utilities::Exception
    // when neither the file nor the defaults can be had.
    static std::shared_ptr<GestureToActionMappingFacade> create(std::shared_ptr<GestureToActionStorage> storage);

    GestureToActionMappingFacade();
    explicit GestureToActionMappingFacade(std::shared_ptr<GestureToActionStorage> storage);
    ~GestureToActionMappingFacade() override;

    // Writes the collections when there is at least one gesture; false when the write failed.
    bool saveGestureToActionMappings();
    void resetMappingsToDefaults();

    void addAction(const Action& action);
    bool updateAction(const Action& action);
    void addActionAndMapping(const Gesture& gesture, const Action& action);
    void addActionAndMapping(const std::string& gestureName, const Action& action);
    void addMapping(const std::string& gestureName, const std::string& actionName);
    void deleteAction(const Action& action);
    void deleteAction(const std::string& actionName);
    void deleteMapping(const Gesture& gesture);
    void deleteMapping(const std::string& gestureName);
    void deleteMappingsByActionName(const std::string& actionName);
    void renameAction(const std::string& oldName, const std::string& newName);
    void renameAction(const Action& action, const std::string& newName);

    GestureList listGestures() const;
    ActionList listActions() const;
    MappingTable listMappings() const;
    Action getMappedAction(const Gesture& gesture) const override;
    Action getMappedAction(const std::string& gestureName) const;
    Action getAction(const std::string& actionName) const;
    bool isActionSticky(const std::string& actionName) const;
    Gesture getGesture(const std::string& gestureName) const override;
    Gesture getGesture(const std::string& type, int numberOfFingers) const;
    // The codes of the events that press a key ("Down") with a non-zero code, in order.
    static std::vector<std::int32_t> getKeyboardSequence(const Action& action);

    void cleanUpOrphanedMappings();

private:
    typedef std::unique_lock<boost::shared_mutex> WriteLock;

    void initializeMappings();
    void logMappings() const;
    // The steps of the public edits for a caller that already holds the exclusive lock.
    void addMapping(const std::string& gestureName, const std::string& actionName, const WriteLock& held);
    void deleteMapping(const std::string& actionName, const WriteLock& heldByActionName);

    ActionList::iterator findActionByName(const std::string& name);
    ActionList::const_iterator findActionByName(const std::string& name) const;
    GestureList::const_iterator findGestureByName(const std::string& name) const;
    GestureList::const_iterator findGestureByTypeAndFingers(const std::string& type, int fingers) const;

    GestureList m_gestures;
    ActionList m_actions;
    MappingTable m_mappings;
    mutable boost::shared_mutex m_mutex;
    std::shared_ptr<GestureToActionStorage> m_storage;
};

} // namespace Receiver
