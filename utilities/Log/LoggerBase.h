#pragma once

#include "LogLevel.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace Utilities {

// Stamps each text with the local date and time and, optionally, the process and thread ids,
// hands the line to an optional callback and appends it to an optional file that can roll to one
// ".old" backup at a size limit. Any thread may log. The callback runs with the logger's mutex held
// and must not log through the same logger.
class LoggerBase {
public:
    explicit LoggerBase(int fileType = Log::NONE);
    LoggerBase(const std::string& path, int fileType, std::int64_t maxSizeKb);
    ~LoggerBase();

    LoggerBase(const LoggerBase&) = delete;
    LoggerBase& operator=(const LoggerBase&) = delete;

    // Closes the current file (never standard error) and opens the new one; an empty path or a
    // failed open leaves no file and the type NONE. Type ROLLING rolls at once when the existing
    // file is already above the limit. Log files are the user's alone (openPrivateFile).
    void setFile(const std::string& path, int fileType, std::int64_t maxSizeKb);

    // Opens path for appending, or emptied when append is false, as a log file: created readable
    // and writable by its owner only, and an existing file of the user's loses any access of group
    // and others, since a log names the hosts and users of the sessions. Null, with errno set, when
    // the file cannot be opened.
    static std::FILE* openPrivateFile(const std::string& path, bool append);
    void setLoggerCallback(std::function<void(const char*)> callback);

    // Formats one line (date/time part, process part, then the text unchanged) and writes it.
    void logMessage(const std::string& text);
    void logMessage(const std::wstring& text);

    std::string getDateString() const;
    std::string getProcString() const;

    // Back to the initial formats and counters, no callback and no file.
    void init();

    int fileType() const;
    std::int64_t fileSize() const;

    // Plain settings that the owner assigns while configuring logging.
    int m_dateFormat = 0;
    int m_timeFormat = 0;
    int m_procFormat = 3;

private:
    void closeFileLocked();
    void rollFile();

    std::function<void(const char*)> m_callback;
    std::FILE* m_file = nullptr;
    mutable std::mutex m_mutex;
    std::string m_filename;
    int m_fileType = Log::APPEND;
    std::int64_t m_maxFileSize = 0;
    std::int64_t m_fileSize = 0;
};

} // namespace Utilities
