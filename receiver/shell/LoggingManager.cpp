/*
 * Keeps the global logger in step with the "Log." settings. Values arrive by two routes:
 * readProperties takes them all at once, and the slots take single changes signalled by the
 * property objects. Both store them in members, and initLogging passes the members on to g_logger
 * and announces the change. Log file names are checked on the way, and one that is refused or
 * cannot be written is replaced by the default file, in the member and, where possible, in the
 * setting. Work on the logger belongs to the UI thread, while Instance may be called from others.
 */
#include "LoggingManager.h"

#include "receiver/globals/Globals.h"

#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/LoggerBase.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace Receiver {

namespace {

constexpr int kDefaultMaxFileSizeKb = 5120;

// A setting that cannot be read comes back as empty text, which the callers handle like a bad
// value.
std::string readText(const std::string& name)
{
    try {
        return PropertiesGlobalAccessor::Properties()->getPropertyValue(name);
    } catch (const std::exception&) {
        return std::string();
    }
}

// The source matters because mayUse restricts a log file name by where it came from. A setting
// with no property object counts as DEFAULT.
Utilities::IProperty::Source readSource(const std::string& name)
{
    try {
        const Utilities::QProperty* property = UserProperties::getPropertyObject(name);
        return property != nullptr ? property->getSource() : Utilities::IProperty::DEFAULT;
    } catch (const std::exception&) {
        // Without a property system every logging setting has its default, whose source this is.
        return Utilities::IProperty::DEFAULT;
    }
}

// Stores a correction with the source DEFAULT, so that it is not later taken for a value from a
// property file.
void writeSetting(const std::string& name, const std::string& value)
{
    try {
        PropertiesGlobalAccessor::Properties()->setPropertyValue(name, value, Utilities::IProperty::DEFAULT);
    } catch (const std::exception&) {
        // A locked setting keeps its value; the manager goes on with the default all the same.
    }
}

// These lines carry no method name: their text follows the level word directly.
void errorLine(const std::string& text)
{
    if (g_logger.isEnabled(Utilities::Log::ERROR)) {
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::ERROR)) + text + "\n");
    }
}

// OTHER is held to the same rule as the user's configuration file.
bool isPropertyFileSource(Utilities::IProperty::Source source)
{
    return source == Utilities::IProperty::USER_CONFIG || source == Utilities::IProperty::OTHER;
}

} // namespace

std::atomic<LoggingManager*> LoggingManager::s_instance{nullptr};
std::mutex LoggingManager::s_mutex;

// Makes the manager on first use. The first load is the quick path without a lock; the second,
// under the lock, keeps two threads that both saw null from making two managers.
LoggingManager* LoggingManager::Instance()
{
    LoggingManager* existing = s_instance.load(std::memory_order_acquire);
    if (existing != nullptr) {
        return existing;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    existing = s_instance.load(std::memory_order_relaxed);
    if (existing == nullptr) {
        existing = new LoggingManager();
        // The settings' signals and the callers are on the UI thread; so is the manager, whichever
        // thread asked first.
        QCoreApplication* application = QCoreApplication::instance();
        if (application != nullptr && existing->thread() != application->thread()) {
            existing->moveToThread(application->thread());
        }
        // Stored only after the move, so that no other thread can get a manager that still belongs
        // to the wrong thread.
        s_instance.store(existing, std::memory_order_release);
    }
    return existing;
}

// Pointers obtained from Instance dangle after this call, and a later Instance call makes a new
// manager.
void LoggingManager::destroy()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
}

// m_logLevel is looked up in m_levelMap, so the map must be declared before it in the class, and
// DEFAULT_LEVEL must be one of its keys or at() throws. The numbers are cast to
// Utilities::Log::Level in initLogging and must match that enumeration.
LoggingManager::LoggingManager()
    : m_levelMap{{"DEBUG", 5}, {"INFO", 4}, {"WARN", 3}, {"ERROR", 2}, {"FATAL", 1}},
      m_maxFileSize(kDefaultMaxFileSizeKb), m_logLevel(m_levelMap.at(DEFAULT_LEVEL)), m_logFilePath(defaultLogFile())
{
    // Read before the slots are connected, so a correction written back here cannot call a slot of
    // a manager that is still being built.
    readProperties();
    const std::pair<const char*, void (LoggingManager::*)(const Utilities::QProperty&)> connections[] = {
        {"Log.IsFileLoggerEnabled", &LoggingManager::slotEnableFileLogger},
        {"Log.Filename", &LoggingManager::slotSetLogfilePath},
        {"Log.MaxFileSize", &LoggingManager::slotSetMaxLogfileSize},
        {"Log.Level", &LoggingManager::slotSetLogLevel},
    };
    try {
        for (const auto& connection : connections) {
            if (Utilities::QProperty* property = UserProperties::getPropertyObject(connection.first)) {
                connect(property, &Utilities::QProperty::signalModified, this, connection.second);
            }
        }
    } catch (const std::exception& e) {
        LOG_WARN("the logging settings cannot be followed (" << e.what() << "); their defaults hold");
    }
}

LoggingManager::~LoggingManager() = default;

std::string LoggingManager::defaultLogFile()
{
    return Globals::LOG_PATH + Globals::LOG_FILE;
}

// Tells whether the path lies below the log folder, by comparing resolved paths instead of text.
// An empty path, the folder itself and a path that cannot be resolved all count as outside.
bool LoggingManager::isInsideLogFolder(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(Globals::LOG_PATH), error);
    if (error) {
        return false;
    }
    // A relative name is taken from the current working folder. Resolving ".." and existing
    // symbolic links first means that a name cannot begin with the log folder and yet lead out of
    // it.
    const fs::path file = fs::weakly_canonical(fs::absolute(fs::path(path), error), error);
    if (error) {
        return false;
    }
    // With the folder /L/telvane, the file /L/telvane/old/a.log gives "old/a.log" and is inside,
    // while /L/telvane2/a.log gives "../telvane2/a.log" and is outside. A plain prefix test could
    // take the second for a match.
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool LoggingManager::mayUse(const std::string& path, Source source)
{
    return !isPropertyFileSource(source) || isInsideLogFolder(path);
}

// There is no upper limit: 0 and -3 become 5120, while 1 and larger values pass unchanged.
int LoggingManager::checkedMaxFileSize(int kilobytes)
{
    if (kilobytes < 1) {
        LOG_WARN("Log.MaxFileSize " << kilobytes << " KB is below the least of 1 KB; using " << kDefaultMaxFileSizeKb
                                    << " KB");
        return kDefaultMaxFileSizeKb;
    }
    return kilobytes;
}

// Replaces the members with what the settings hold, so a state set through enableFileLogger alone
// is lost here.
void LoggingManager::loadProperties()
{
    readProperties();
    initLogging();
}

void LoggingManager::readProperties()
{
    // Both checks can write a corrected value back to the settings, which is why the file name and
    // the level are read again further down.
    validateLogfile(readText("Log.Filename"), readSource("Log.Filename"));
    validateLogLevel(readText("Log.Level"));
    bool enabled = false;
    Cxx::Internal::fromString<bool>()(enabled, readText("Log.IsFileLoggerEnabled"));
    m_fileLoggerEnabled = enabled;
    // Starts at 0, so a conversion that leaves it untouched ends at the default size through
    // checkedMaxFileSize.
    int size = 0;
    Cxx::Internal::fromString<int>()(size, readText("Log.MaxFileSize"));
    m_maxFileSize = checkedMaxFileSize(size);
    // A level name that could not be corrected (a locked setting) keeps the level validateLogLevel
    // chose rather than a level that admits nothing.
    const auto level = m_levelMap.find(readText("Log.Level"));
    if (level != m_levelMap.end()) {
        m_logLevel = level->second;
    }
    const std::string path = readText("Log.Filename");
    const Source source = readSource("Log.Filename");
    // A name refused for lying outside the log folder may still be in a locked setting. It fails
    // the test again here, and the default chosen by validateLogfile stays in place.
    if (mayUse(path, source)) {
        m_logFilePath = path;
        m_logFileSource = source;
    }
}

// Tests the name by really opening the file and closing it again; the logger opens it for itself
// later. On false the fallback has already been put in place and initLogging has run, so callers
// need not do either.
bool LoggingManager::validateLogfile(const std::string& path, Source source)
{
    // Tested before anything touches the disk, so a refused name creates no folders.
    if (!mayUse(path, source)) {
        fallBackToDefaultLogfile(path, "Log.Filename from a property file must be inside the log folder " +
                                           Globals::LOG_PATH + "; refused logfile ");
        return false;
    }
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        // A failure here is not reported separately, because opening the file below then fails as
        // well.
        fs::create_directories(parent, error);
    }
    // Cleared so that the reason read below cannot be left over from an earlier call. An empty
    // name opens nothing, leaves 0 and gets the general message.
    errno = 0;
    std::FILE* file = path.empty() ? nullptr : Utilities::LoggerBase::openPrivateFile(path, true);
    if (file != nullptr) {
        std::fclose(file);
        return true;
    }
    // Saved at once, since the calls made during the fallback may change errno.
    const int reason = errno;
    fallBackToDefaultLogfile(path, reason == ELOOP ? "a symbolic link is not followed; refused logfile "
                                   : reason == EINVAL || reason == ENXIO ? "not a regular file; refused logfile "
                                                                         : "unable to write to logfile ");
    return false;
}

void LoggingManager::fallBackToDefaultLogfile(std::string refused, const std::string& reason)
{
    // A copy: the name refused may be the path member, which the fall-back overwrites.
    const std::string fallback = defaultLogFile();
    m_logFilePath = fallback;
    m_logFileSource = Utilities::IProperty::DEFAULT;
    writeSetting("Log.Filename", fallback);
    // The default folder may not exist yet; the logger creates no folders.
    std::error_code error;
    fs::create_directories(fs::path(fallback).parent_path(), error);
    // Comes before the two error lines, so that with file logging on they go to the default file,
    // where someone looking for the log will find the reason.
    initLogging();
    errorLine("LoggingManager::validateLogfile: " + reason + refused);
    errorLine("    using default logfile : " + fallback);
}

// Names must match a key exactly: "debug" is as invalid as "verbose" and is replaced by the
// default in the member and the setting.
void LoggingManager::validateLogLevel(const std::string& name)
{
    if (m_levelMap.count(name) != 0) {
        return;
    }
    m_logLevel = m_levelMap.at(DEFAULT_LEVEL);
    writeSetting("Log.Level", DEFAULT_LEVEL);
    errorLine("LoggingManager::validateLogLevel: invalid log level specified: " + name);
    errorLine(std::string("    using default log level: ") + DEFAULT_LEVEL);
}

// Applies the members to the logger. Changing a member has no effect on the output until this
// runs, so the methods that want a change to show at once end with it.
void LoggingManager::initLogging()
{
    TELVANE_ASSERT_UI_THREAD();
    g_logger.setFile(std::string(), Utilities::Log::APPEND, 1024);
    // With file logging off, level and format are not passed on; a level changed meanwhile waits
    // in m_logLevel until logging is turned on.
    if (m_fileLoggerEnabled) {
        g_logger.setFile(m_logFilePath, Utilities::Log::ROLLING, m_maxFileSize);
        // Other threads read the format while they log; it is written only when it changes.
        if (g_logger.m_procFormat != 2) {
            g_logger.m_procFormat = 2;
        }
        g_logger.setLevel(static_cast<Utilities::Log::Level>(m_logLevel));
    }
    // Sent on every pass, also when logging is off or no value differs from before.
    emit signalLogSettingsChanged();
}

// Changes the running state only; the setting "Log.IsFileLoggerEnabled" is not written.
void LoggingManager::enableFileLogger(bool enabled)
{
    TELVANE_ASSERT_UI_THREAD();
    m_fileLoggerEnabled = enabled;
    initLogging();
}

void LoggingManager::slotEnableFileLogger(const Utilities::QProperty& property)
{
    TELVANE_ASSERT_UI_THREAD();
    enableFileLogger(property.slotGetValueAsBool());
}

void LoggingManager::slotSetMaxLogfileSize(const Utilities::QProperty& property)
{
    TELVANE_ASSERT_UI_THREAD();
    m_maxFileSize = checkedMaxFileSize(property.slotGetValueAsInt());
    initLogging();
}

void LoggingManager::slotSetNumBackupLogfiles(const Utilities::QProperty& property)
{
    TELVANE_ASSERT_UI_THREAD();
    // The logger keeps exactly one backup; the number is only remembered.
    const int count = property.slotGetValueAsInt();
    m_numBackupLogfiles = count < 0 ? 0 : count;
    initLogging();
}

void LoggingManager::slotSetLogLevel(const Utilities::QProperty& property)
{
    TELVANE_ASSERT_UI_THREAD();
    const auto level = m_levelMap.find(property.slotGetValue());
    // An unknown name is ignored and the level in use stays, unlike in validateLogLevel, which
    // falls back to the default.
    if (level == m_levelMap.end()) {
        return;
    }
    m_logLevel = level->second;
    initLogging();
}

void LoggingManager::slotSetLogFormat(std::string&) {}

// Does nothing with the text it is given.
void LoggingManager::slotSetLogfilePath(const Utilities::QProperty& property)
{
    TELVANE_ASSERT_UI_THREAD();
    const std::string path = property.slotGetValue();
    // Here a refused name keeps the current file and leaves the setting alone; validateLogfile
    // would switch to the default.
    if (!mayUse(path, property.getSource())) {
        LOG_ERROR("Log.Filename from a property file must be inside the log folder " << Globals::LOG_PATH
                                                                                     << "; keeping " << m_logFilePath);
        return;
    }
    // Only remembered: neither opened nor given to the logger here. The writing test follows in
    // slotFinalizeLogfilePath or slotReinitializeLogging.
    m_logFilePath = path;
    m_logFileSource = property.getSource();
}

void LoggingManager::slotFinalizeLogfilePath()
{
    // The result is not needed: a good name changes nothing in the logger, and a bad one has
    // already been replaced by the default.
    validateLogfile(m_logFilePath, m_logFileSource);
}

void LoggingManager::slotReinitializeLogging()
{
    TELVANE_ASSERT_UI_THREAD();
    // The name may just have been typed on the Logging page. One that cannot be written would leave
    // the program logging nowhere without a word; it falls back to the default instead, which
    // says why in the log and shows the default in the field again.
    if (m_fileLoggerEnabled && !validateLogfile(m_logFilePath, m_logFileSource)) {
        return;
    }
    initLogging();
}

} // namespace Receiver
