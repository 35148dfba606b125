#include "mediaStream/Crell/Log.h"

#include "mediaStream/Crell/FileUtilities.h"
#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/StringUtilities.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace Crell {

namespace {

constexpr int kBufferSize = 5000;
// Logs may show what a user's sessions did: their folders and files are the user's alone.
constexpr unsigned kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

struct Directory {
    Mutex mutex{"unnamed"};
    std::string text;
    bool locked = false;
};

// Never destroyed: threads may still log while the process exits.
Directory& directory()
{
    static Directory* instance = new Directory;
    return *instance;
}

// Locks the directory on the first call and makes the per-run folder; returns the directory text.
std::string lockDirectory()
{
    Directory& dir = directory();
    Mutex::Guard guard(dir.mutex);
    if (!dir.locked) {
        dir.locked = true;
        const std::time_t now = std::time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        dir.text += stringf("Crell_logs/%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                            local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        createDirectoryWithMode(dir.text, kFolderMode, "Log");
        dir.text += "/";
    }
    return dir.text;
}

std::FILE* openForWriting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr)
        ::close(fd);
    return file;
}

} // namespace

struct Log::State {
    std::string name;
    std::string path;
    std::FILE* file = nullptr;
    Mutex mutex{"unnamed"};
};

Log::Log(const std::string& name) : m_state(new State)
{
    if (name.empty())
        throw std::string("Log: The name is empty.");
    for (char c : name) {
        if (std::isspace(static_cast<unsigned char>(c)))
            throw stringf(
                "Log: The name \"%s\" contains white-space characters, which are invalid for a Log file name.",
                name.c_str());
    }
    m_state->name = name;
}

Log::~Log()
{
    if (m_state->file)
        std::fclose(m_state->file);
}

void Log::operator()(const char* format, ...)
{
    if (format == nullptr || *format == '\0')
        return;
    char buffer[kBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0 || length >= kBufferSize)
        throw std::string("Crell::Log()(const char*, ...): Format error; possibly too many characters.");
    Mutex::Guard guard(m_state->mutex);
    if (m_state->file == nullptr) {
        const std::string path = lockDirectory() + m_state->name;
        m_state->file = openForWriting(path);
        if (m_state->file == nullptr)
            throw stringf("Crell::Log: Could not open the log file \"%s\" for writing.", path.c_str());
        m_state->path = path;
    }
    std::fwrite(buffer, 1, static_cast<std::size_t>(length), m_state->file);
    if (!m_noFlush)
        std::fflush(m_state->file);
}

void Log::setNoFlush()
{
    m_noFlush = true;
}

std::string Log::path() const
{
    Mutex::Guard guard(m_state->mutex);
    return m_state->path;
}

void Log::setDirectory(const std::string& text)
{
    if (text.empty())
        throw std::string("Crell::Log::setDirectory: Empty directory name.");
    Directory& dir = directory();
    Mutex::Guard guard(dir.mutex);
    if (dir.locked)
        throw std::string(
            "Crell::Log::setDirectory: Cannot change the directory; it is locked after the first log file "
            "has been created.");
    dir.text = text;
    const char last = text.back();
    if (last != '/' && last != '\\')
        dir.text += "/";
}

std::string Log::getDirectory()
{
    Directory& dir = directory();
    Mutex::Guard guard(dir.mutex);
    return dir.text;
}

} // namespace Crell
