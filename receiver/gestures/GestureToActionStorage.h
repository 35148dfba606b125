#pragma once

#include "GestureMapping.h"

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <sstream>
#include <string>

namespace Receiver {

typedef std::list<Gesture> GestureList;
typedef std::list<Action> ActionList;
// Gesture name to action name, ordered by the bytes of the gesture name.
typedef std::map<std::string, std::string> MappingTable;

// Keeps the gesture-to-action model in an XML file. Holds no collections: every operation works on
// the caller's. Any thread; the storage's own lock is taken inside its operations, after the
// caller's. Shared between owners through a shared pointer.
class GestureToActionStorage {
public:
    static const std::string CONFIG_FILENAME;
    static const std::string DEFAULT_CONFIG_FILENAME;
    // A configuration of every gesture and action is a few kilobytes deep in five levels; larger
    // or deeper files are refused unread.
    static constexpr std::size_t MAX_CONFIG_FILE_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_ELEMENT_DEPTH = 64;

    GestureToActionStorage();
    virtual ~GestureToActionStorage();

    void setConfigFilePath(const std::string& folder);
    void setConfigFileName(const std::string& name);
    void setDefaultConfigFileName(const std::string& name);

    // Replaces the three collections with the file's content, all together: on any failure they
    // keep what they held, and Utilities::Exception tells why (logged at ERROR where the file is
    // refused). Refused unparsed: what is not a regular file (a folder, a FIFO, a device, through
    // links too), a file over MAX_CONFIG_FILE_BYTES, and elements nested over MAX_ELEMENT_DEPTH.
    void readConfigFile(GestureList& gestures, ActionList& actions, MappingTable& mappings);
    // Writes the file through a temporary file in the same folder that replaces it only once
    // complete. False, with an ERROR line, when it could not be written.
    bool writeConfigFile(const GestureList& gestures, const ActionList& actions, const MappingTable& mappings);
    // Restores the default file and reads it. The restorer's exception reaches the caller; a failed
    // read of the restored file is logged and leaves the collections as they were.
    void resetMappingsToDefaults(GestureList& gestures, ActionList& actions, MappingTable& mappings);

    // The text of the file for the collections, as the writer lays it out.
    std::string composeDocument(const GestureList& gestures, const ActionList& actions, const MappingTable& mappings);

    static std::int32_t convertHexStringToInt(const std::string& text);
    static std::string convertIntToHexString(std::int32_t value);
    static std::string tabs(int count);

    boost::filesystem::path configFilePath() const;

private:
    void populateListsFromPropertyTree(const boost::property_tree::ptree& tree, GestureList& gestures,
                                       ActionList& actions, MappingTable& mappings);
    GestureList readGestureList(const boost::property_tree::ptree& tree);
    ActionList readActionList(const boost::property_tree::ptree& tree);
    std::list<Event> readEventSequence(const boost::property_tree::ptree& action);
    MappingTable readMappingList(const boost::property_tree::ptree& tree);

    void writeGestureList(const GestureList& gestures);
    void writeActionList(const ActionList& actions);
    void writeEventSequence(const std::list<Event>& events);
    void writeMappingList(const MappingTable& mappings);

    boost::filesystem::path m_folder;
    std::ostringstream m_document;
    boost::shared_mutex m_mutex;
    std::string m_configFileName;
    std::string m_defaultConfigFileName;
};

} // namespace Receiver
