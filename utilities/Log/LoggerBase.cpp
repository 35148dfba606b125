#include "LoggerBase.h"

#include "../Cxx.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace Utilities {

const char* Log::levelWord(Level level)
{
    switch (level) {
    case FATAL:
        return "FATAL - ";
    case ERROR:
        return "ERROR - ";
    case WARN:
        return "WARN  - ";
    case INFO:
        return "INFO  - ";
    case DEBUG:
        return "DEBUG - ";
    }
    return "DEBUG - ";
}

LoggerBase::LoggerBase(int fileType) : m_fileType(fileType)
{
    if (fileType == Log::STDERR) {
        m_file = stderr;
    }
}

LoggerBase::LoggerBase(const std::string& path, int fileType, std::int64_t maxSizeKb)
{
    setFile(path, fileType, maxSizeKb);
}

LoggerBase::~LoggerBase()
{
    setFile(std::string(), Log::APPEND, 1024);
}

void LoggerBase::closeFileLocked()
{
    if (m_file != nullptr && m_file != stderr) {
        std::fclose(m_file);
    }
    m_file = nullptr;
}

std::FILE* LoggerBase::openPrivateFile(const std::string& path, bool append)
{
    // A link planted at the log's name would let whoever planted it choose what the log overwrites
    // or fills; a FIFO would block the first line. Neither is followed or kept open. The emptying
    // of OVERWRITE waits until the file is known to be a regular one.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : 0), 0600);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int reason = S_ISREG(status.st_mode) || status.st_mode == 0 ? errno : EINVAL;
        ::close(fd);
        errno = reason;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!append && ::ftruncate(fd, 0) != 0) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return nullptr;
    }
    if (status.st_uid == ::geteuid() && (status.st_mode & 077) != 0) {
        ::fchmod(fd, status.st_mode & 0700);
    }
    std::FILE* file = ::fdopen(fd, append ? "a" : "w");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

void LoggerBase::setFile(const std::string& path, int fileType, std::int64_t maxSizeKb)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filename = path;
    m_maxFileSize = maxSizeKb * 1024;
    closeFileLocked();
    m_fileType = fileType;
    if (fileType == Log::STDERR) {
        m_file = stderr;
        return;
    }
    if (!path.empty()) {
        m_file = openPrivateFile(path, fileType != Log::OVERWRITE);
    }
    if (m_file == nullptr) {
        m_fileType = Log::NONE;
        return;
    }
    if (fileType == Log::ROLLING) {
        std::fseek(m_file, 0, SEEK_END);
        m_fileSize = std::ftell(m_file);
        if (m_maxFileSize < m_fileSize) {
            rollFile();
        }
    }
}

void LoggerBase::rollFile()
{
    closeFileLocked();
    const std::string backup = m_filename + ".old";
    std::remove(backup.c_str());
    std::rename(m_filename.c_str(), backup.c_str());
    if (!m_filename.empty()) {
        m_file = openPrivateFile(m_filename, true);
    }
    if (m_file == nullptr) {
        m_fileType = Log::NONE;
    }
    m_fileSize = 0;
}

void LoggerBase::setLoggerCallback(std::function<void(const char*)> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);
}

std::string LoggerBase::getDateString() const
{
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);

    char buffer[64];
    int n = 0;
    switch (m_dateFormat) {
    case 0:
        n = std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                          local.tm_year % 100);
        break;
    case 1:
        n = std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                          local.tm_year + 1900);
        break;
    case 2:
        n = std::snprintf(buffer, sizeof buffer, "%02d-%02d", local.tm_mon + 1, local.tm_mday);
        break;
    default:
        break;
    }
    std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (m_dateFormat != 3 && m_timeFormat != 2) {
        text += ' ';
    }
    n = 0;
    if (m_timeFormat == 0) {
        n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    } else if (m_timeFormat == 1) {
        n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                          static_cast<int>(now.tv_usec / 1000));
    }
    text.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::string LoggerBase::getProcString() const
{
    const unsigned int pid = static_cast<unsigned int>(getpid());
    const unsigned int tid = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(pthread_self()) & 0xFFFFFFFFu);
    char buffer[48];
    int n = 0;
    switch (m_procFormat) {
    case 0:
        n = std::snprintf(buffer, sizeof buffer, "%u ", pid);
        break;
    case 1:
        n = std::snprintf(buffer, sizeof buffer, "(%4u) ", tid);
        break;
    case 2:
        n = std::snprintf(buffer, sizeof buffer, "%u(%4u) ", pid, tid);
        break;
    default:
        break;
    }
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void LoggerBase::logMessage(const std::string& text)
{
    {
        // A cheap early look; the decisive check is repeated under the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_callback && m_file == nullptr) {
            return;
        }
    }
    const std::string line = getDateString() + " " + getProcString() + text;

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_callback) {
        m_callback(line.c_str());
    }
    if (m_file != nullptr) {
        const std::size_t written = std::fwrite(line.data(), 1, line.size(), m_file);
        m_fileSize += static_cast<std::int64_t>(written);
        std::fflush(m_file);
        if (m_fileType == Log::ROLLING && m_fileSize >= m_maxFileSize) {
            rollFile();
        }
    }
}

void LoggerBase::logMessage(const std::wstring& text)
{
    logMessage(Cxx::wStringToString(text));
}

void LoggerBase::init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dateFormat = 0;
    m_timeFormat = 0;
    m_procFormat = 3;
    m_callback = nullptr;
    closeFileLocked();
    m_filename.clear();
    m_fileType = Log::APPEND;
    m_maxFileSize = 0;
    m_fileSize = 0;
}

int LoggerBase::fileType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileType;
}

std::int64_t LoggerBase::fileSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileSize;
}

} // namespace Utilities
