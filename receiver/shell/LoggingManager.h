#pragma once

#include "Properties/IProperty.h"

#include <QObject>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Utilities {
class QProperty;
}

namespace Receiver {

// Applies the four Log.* settings to g_logger: checks that the log file can be written and that the
// level name is known, falls back to the defaults with ERROR lines when not, and follows later
// changes of the settings. One per process.
//
// Trust: a log file named by a property file (source USER_CONFIG: a "-config", connection or
// desktop-opened file) must lie inside the log folder (Globals::LOG_PATH); elsewhere it is refused
// like an unwritable file, so such a file can neither create folders nor files outside it. Paths
// from the administrator's file, the command line, the archive, the user or the automation
// interface are taken as given. Whatever the source, a symbolic link at the log file's name is not
// followed and a name that is not a regular file (a FIFO, a device) is refused, each falling back to
// the default with its reason.
//
// Threads: Instance() from any thread; everything else on the UI thread, where the settings' change
// signals arrive.
class LoggingManager : public QObject {
    Q_OBJECT
public:
    using Source = Utilities::IProperty::Source;

    // The level used when Log.Level names no known level. The settings table's default is the same.
    static constexpr const char* DEFAULT_LEVEL = "DEBUG";

    // The process-wide manager, created on first call (reads the settings, connects their signals;
    // does not apply them: that is initLogging()).
    static LoggingManager* Instance();
    // Deletes the process-wide manager; a later Instance() makes a new one. UI thread.
    static void destroy();

    void loadProperties();
    // Closes the current log file and, with file logging on, opens the configured one (appending,
    // rolling at the size limit) and sets the format and the level; then signals the change.
    void initLogging();
    void enableFileLogger(bool enabled);

    int logLevel() const { return m_logLevel; }
    std::string logFilePath() const { return m_logFilePath; }
    bool isFileLoggerEnabled() const { return m_fileLoggerEnabled; }
    int maxFileSize() const { return m_maxFileSize; }
    int numBackupLogfiles() const { return m_numBackupLogfiles; }

    // The default log file, Globals::LOG_PATH + Globals::LOG_FILE.
    static std::string defaultLogFile();
    // Whether path names a file below the log folder, after following links and "..".
    static bool isInsideLogFolder(const std::string& path);

signals:
    void signalLogSettingsChanged();

public slots:
    void slotEnableFileLogger(const Utilities::QProperty& property);
    void slotSetMaxLogfileSize(const Utilities::QProperty& property);
    void slotSetNumBackupLogfiles(const Utilities::QProperty& property);
    void slotSetLogLevel(const Utilities::QProperty& property);
    void slotSetLogFormat(std::string& format);
    void slotSetLogfilePath(const Utilities::QProperty& property);
    void slotFinalizeLogfilePath();
    void slotReinitializeLogging();

private:
    LoggingManager();
    ~LoggingManager() override;

    void readProperties();
    // True when path may be used and opens for writing; otherwise falls back to the default log
    // file (which re-initialises logging) with its reason and returns false.
    bool validateLogfile(const std::string& path, Source source);
    void validateLogLevel(const std::string& name);
    void fallBackToDefaultLogfile(std::string refused, const std::string& reason);
    static bool mayUse(const std::string& path, Source source);
    static int checkedMaxFileSize(int kilobytes);

    const std::map<std::string, int> m_levelMap;
    int m_maxFileSize;
    int m_numBackupLogfiles = 0;
    bool m_fileLoggerEnabled = true;
    int m_logLevel;
    std::string m_logFilePath;
    Source m_logFileSource = Utilities::IProperty::DEFAULT;

    static std::atomic<LoggingManager*> s_instance;
    static std::mutex s_mutex;
};

} // namespace Receiver
