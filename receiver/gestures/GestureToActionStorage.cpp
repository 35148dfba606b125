#include "GestureToActionStorage.h"

#include "GestureToActionConfigRestorer.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Receiver {

namespace {

const char* const kStorage = "Receiver::GestureToActionStorage::";

std::string escapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // A control character written as itself makes a file the reader refuses (a NUL ends
            // the text); as a character reference it reads back as the same byte.
            if (byte < 0x20 || byte == 0x7f) {
                out += "&#" + std::to_string(byte) + ";";
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Where text[from] begins the marker, the position after it; npos when the text lacks it.
std::size_t skipPast(const std::string& text, std::size_t from, const char* marker)
{
    const std::size_t at = text.find(marker, from);
    return at == std::string::npos ? at : at + std::strlen(marker);
}

// The position after the '>' that ends a tag begun at from, passing over quoted attribute values
// and the brackets of a document type's internal subset as the XML reader does.
std::size_t skipTag(const std::string& text, std::size_t from)
{
    char quote = 0;
    int brackets = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// The deepest nesting of elements in the document. The XML reader descends one call per level, so
// a document nested deeper than any configuration is refused before it is parsed. Comments,
// CDATA sections and processing instructions are passed over as the reader passes over them.
int elementDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    std::size_t at = text.find('<');
    while (at != std::string::npos && at + 1 < text.size()) {
        std::size_t next;
        if (text.compare(at, 4, "<!--") == 0) {
            next = skipPast(text, at + 4, "-->");
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            next = skipPast(text, at + 9, "]]>");
        } else if (text[at + 1] == '?') {
            next = skipPast(text, at + 2, "?>");
        } else {
            next = skipTag(text, at + 1);
            if (next != std::string::npos && text[at + 1] == '/') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if (next != std::string::npos && text[at + 1] != '!' && text[next - 2] != '/') {
                deepest = std::max(deepest, ++depth);
            }
        }
        if (next == std::string::npos) {
            break;
        }
        at = text.find('<', next);
    }
    return deepest;
}

// The file's bytes when it is a regular file of at most maxBytes; otherwise the reason it is not
// read. The file is opened without blocking, so a FIFO put in its place cannot hold the caller,
// and its kind is checked on the open descriptor, not on the name.
std::string readRegularFile(const std::string& path, std::size_t maxBytes, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = "XML config file not found at " + path;
        return "";
    }
    std::string bytes;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = "the XML config file at " + path + " is not a regular file";
    } else if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        reason = "the XML config file at " + path + " has " + std::to_string(status.st_size) +
                 " bytes, over the limit of " + std::to_string(maxBytes);
    } else {
        // Read to at most one byte past the bound, so that a file growing while it is read is
        // refused too.
        char chunk[8192];
        ssize_t got;
        while (bytes.size() <= maxBytes && (got = ::read(fd, chunk, sizeof chunk)) != 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                reason = "the XML config file at " + path + " could not be read: " + std::strerror(errno);
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        if (reason.empty() && bytes.size() > maxBytes) {
            reason = "the XML config file at " + path + " grew over the limit of " + std::to_string(maxBytes) +
                     " bytes while it was read";
        }
    }
    ::close(fd);
    return reason.empty() ? bytes : "";
}

// Writes the whole text to the path, then flushes it to the disk; false on any failure.
bool writeWholeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace

const std::string GestureToActionStorage::CONFIG_FILENAME = "GestureToActionConfig.xml";
const std::string GestureToActionStorage::DEFAULT_CONFIG_FILENAME = "DefaultGestureToActionConfig.xml";

GestureToActionStorage::GestureToActionStorage()
    : m_configFileName(CONFIG_FILENAME), m_defaultConfigFileName(DEFAULT_CONFIG_FILENAME)
{
}

GestureToActionStorage::~GestureToActionStorage()
{
    LOG_DEBUG("");
}

void GestureToActionStorage::setConfigFilePath(const std::string& folder)
{
    m_folder = folder;
}

void GestureToActionStorage::setConfigFileName(const std::string& name)
{
    m_configFileName = name;
}

void GestureToActionStorage::setDefaultConfigFileName(const std::string& name)
{
    m_defaultConfigFileName = name;
}

boost::filesystem::path GestureToActionStorage::configFilePath() const
{
    return m_folder / m_configFileName;
}

void GestureToActionStorage::readConfigFile(GestureList& gestures, ActionList& actions, MappingTable& mappings)
{
    LOG_DEBUG("");
    const std::string path = configFilePath().string();
    std::string reason;
    const std::string bytes = readRegularFile(path, MAX_CONFIG_FILE_BYTES, reason);
    if (reason.empty() && elementDepth(bytes) > MAX_ELEMENT_DEPTH) {
        reason = "the XML config file at " + path + " nests elements deeper than " + std::to_string(MAX_ELEMENT_DEPTH) +
                 " levels";
    }
    if (!reason.empty()) {
        LOG_ERROR(reason << "; the gesture mappings stay as they were");
        throw Utilities::Exception(std::string(kStorage) + "readConfigFile - " + reason);
    }
    std::istringstream file(bytes);
    boost::property_tree::ptree tree;
    try {
        boost::property_tree::read_xml(file, tree, 0);
    } catch (const boost::property_tree::xml_parser_error& error) {
        const std::string detail =
            "could not parse the config file. " + error.message() + ". Line: " + std::to_string(error.line());
        LOG_ERROR(detail);
        throw Utilities::Exception(std::string(kStorage) + "readConfigFile - " + detail);
    }
    populateListsFromPropertyTree(tree, gestures, actions, mappings);
}

void GestureToActionStorage::populateListsFromPropertyTree(const boost::property_tree::ptree& tree,
                                                           GestureList& gestures, ActionList& actions,
                                                           MappingTable& mappings)
{
    LOG_DEBUG("");
    std::unique_lock<boost::shared_mutex> lock(m_mutex);
    const std::string prefix = std::string(kStorage) + "populateListsFromPropertyTree - ";
    try {
        // Every list is read before any collection changes, so a malformed file leaves the model
        // whole rather than half replaced.
        GestureList newGestures = readGestureList(tree);
        ActionList newActions = readActionList(tree);
        MappingTable newMappings = readMappingList(tree);
        gestures.swap(newGestures);
        actions.swap(newActions);
        mappings.swap(newMappings);
    } catch (const boost::property_tree::ptree_bad_data& error) {
        const std::string detail = std::string("error parsing the XML file. Bad data exception: ") + error.what() +
                                   ". Wrong value: " + error.data<std::string>();
        LOG_ERROR(detail);
        throw Utilities::Exception(prefix + detail);
    } catch (const boost::property_tree::ptree_bad_path& error) {
        // Not logged here: the caller hears of the missing element through the exception.
        throw Utilities::Exception(prefix + "error parsing the XML file. Bad path exception:" + error.what());
    }
}

GestureList GestureToActionStorage::readGestureList(const boost::property_tree::ptree& tree)
{
    GestureList gestures;
    for (const auto& child : tree.get_child("GestureToActionConfig.GestureList")) {
        if (child.first != "Gesture") {
            continue;
        }
        Gesture gesture;
        gesture.Name = child.second.get<std::string>("Name");
        gesture.Type = child.second.get<std::string>("Type");
        gesture.NumberOfFingers = child.second.get<int>("<xmlattr>.NumberOfFingers");
        gestures.push_back(gesture);
    }
    return gestures;
}

ActionList GestureToActionStorage::readActionList(const boost::property_tree::ptree& tree)
{
    ActionList actions;
    for (const auto& child : tree.get_child("GestureToActionConfig.ActionList")) {
        if (child.first != "Action") {
            continue;
        }
        Action action;
        action.Name = child.second.get<std::string>("Name");
        action.IsToggleable = child.second.get<bool>("IsToggleable");
        action.EventSequence = readEventSequence(child.second);
        actions.push_back(action);
    }
    return actions;
}

std::list<Event> GestureToActionStorage::readEventSequence(const boost::property_tree::ptree& action)
{
    std::list<Event> events;
    for (const auto& child : action.get_child("EventSequence")) {
        if (child.first != "Event") {
            continue;
        }
        Event event;
        event.Key = convertHexStringToInt(child.second.get<std::string>("<xmlattr>.Key", ""));
        event.State = child.second.get<std::string>("<xmlattr>.State", "");
        events.push_back(event);
    }
    return events;
}

MappingTable GestureToActionStorage::readMappingList(const boost::property_tree::ptree& tree)
{
    MappingTable mappings;
    for (const auto& child : tree.get_child("GestureToActionConfig.GestureToActionMappingList")) {
        if (child.first != "GestureToActionMapping") {
            continue;
        }
        // emplace keeps an existing entry: the first mapping of a gesture in the file wins.
        mappings.emplace(child.second.get<std::string>("GestureName"), child.second.get<std::string>("ActionName"));
    }
    return mappings;
}

std::string GestureToActionStorage::composeDocument(const GestureList& gestures, const ActionList& actions,
                                                    const MappingTable& mappings)
{
    std::unique_lock<boost::shared_mutex> lock(m_mutex);
    m_document.str("");
    m_document.clear();
    m_document << "<?xml version=\"1.0\"?>\n";
    m_document << "<GestureToActionConfig>\n";
    writeGestureList(gestures);
    writeActionList(actions);
    writeMappingList(mappings);
    m_document << "</GestureToActionConfig>\n";
    return m_document.str();
}

bool GestureToActionStorage::writeConfigFile(const GestureList& gestures, const ActionList& actions,
                                             const MappingTable& mappings)
{
    LOG_DEBUG("");
    const boost::filesystem::path target = configFilePath();
    const std::string document = composeDocument(gestures, actions, mappings);
    // The old file stays in place until the new one is complete on disk: a full disk or a crash
    // mid-write must not cost the user the mapping they had.
    const std::string temporary = target.string() + ".tmp";
    if (!writeWholeFile(temporary, document)) {
        LOG_ERROR("Could not write XML config file: " << target.string());
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), target.string().c_str()) != 0) {
        LOG_ERROR("Could not write XML config file: " << target.string());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void GestureToActionStorage::resetMappingsToDefaults(GestureList& gestures, ActionList& actions, MappingTable& mappings)
{
    LOG_INFO("");
    GestureToActionConfigRestorer restorer;
    restorer.restoreDefaultConfigFile(m_folder, m_configFileName, m_defaultConfigFileName);
    try {
        readConfigFile(gestures, actions, mappings);
    } catch (const Utilities::Exception& error) {
        LOG_DEBUG(" - Could not reset mappings to defaults. No mapping will be available. " << error.what());
    }
}

void GestureToActionStorage::writeGestureList(const GestureList& gestures)
{
    m_document << tabs(1) << "<GestureList>\n";
    for (const Gesture& gesture : gestures) {
        m_document << tabs(2) << "<Gesture NumberOfFingers=\"" << gesture.NumberOfFingers << "\">\n";
        m_document << tabs(3) << "<Name>" << escapeXml(gesture.Name) << "</Name>\n";
        m_document << tabs(3) << "<Type>" << escapeXml(gesture.Type) << "</Type>\n";
        m_document << tabs(2) << "</Gesture>\n";
    }
    m_document << tabs(1) << "</GestureList>\n";
}

void GestureToActionStorage::writeActionList(const ActionList& actions)
{
    m_document << tabs(1) << "<ActionList>\n";
    for (const Action& action : actions) {
        m_document << tabs(2) << "<Action>\n";
        m_document << tabs(3) << "<Name>" << escapeXml(action.Name) << "</Name>\n";
        m_document << tabs(3) << "<IsToggleable>" << (action.IsToggleable ? "1" : "0") << "</IsToggleable>\n";
        m_document << tabs(3) << "<EventSequence>\n";
        writeEventSequence(action.EventSequence);
        m_document << tabs(3) << "</EventSequence>\n";
        m_document << tabs(2) << "</Action>\n";
    }
    m_document << tabs(1) << "</ActionList>\n";
}

void GestureToActionStorage::writeEventSequence(const std::list<Event>& events)
{
    for (const Event& event : events) {
        m_document << tabs(4) << "<Event Key=\"" << convertIntToHexString(event.Key) << "\" State=\""
                   << escapeXml(event.State) << "\"></Event>\n";
    }
}

void GestureToActionStorage::writeMappingList(const MappingTable& mappings)
{
    m_document << tabs(1) << "<GestureToActionMappingList>\n";
    for (const auto& mapping : mappings) {
        m_document << tabs(2) << "<GestureToActionMapping>\n";
        m_document << tabs(3) << "<GestureName>" << escapeXml(mapping.first) << "</GestureName>\n";
        m_document << tabs(3) << "<ActionName>" << escapeXml(mapping.second) << "</ActionName>\n";
        m_document << tabs(2) << "</GestureToActionMapping>\n";
    }
    m_document << tabs(1) << "</GestureToActionMappingList>\n";
}

std::int32_t GestureToActionStorage::convertHexStringToInt(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 16);
    if (end == text.c_str()) {
        return 0;
    }
    // A value beyond the signed 32-bit range is held at its edge; a negative code written as its
    // two's complement therefore reads back as the largest value.
    if (errno == ERANGE) {
        return value < 0 ? INT32_MIN : INT32_MAX;
    }
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

std::string GestureToActionStorage::convertIntToHexString(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned int>(static_cast<std::uint32_t>(value)));
    return text;
}

std::string GestureToActionStorage::tabs(int count)
{
    return std::string(count > 0 ? count : 0, '\t');
}

} // namespace Receiver
