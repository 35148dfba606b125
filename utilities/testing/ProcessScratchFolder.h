#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Utilities {
namespace Testing {

// A scratch folder of test code, "<temp>/telvane-<kind>-<pid>-XXXXXX" (mode 0700), removed with
// all it holds when the object goes. A process that aborts (a fuzzer's crash, a sanitizer's
// report, a time-out's kill) never reaches the destructor, so each new folder first removes the
// folders of its kind left by processes that are gone: the machine keeps at most one abandoned
// folder per kind and live process, however many runs fail.
class ProcessScratchFolder {
public:
    explicit ProcessScratchFolder(const std::string& kind) : m_path(make(kind)) {}
    ~ProcessScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ProcessScratchFolder(const ProcessScratchFolder&) = delete;
    ProcessScratchFolder& operator=(const ProcessScratchFolder&) = delete;

    const std::string& path() const { return m_path; }

    // Removes "telvane-<kind>-<pid>-*" folders of the temporary folder whose process has ended.
    // Only folders of this user are touched, and never through a symbolic link.
    static void removeAbandoned(const std::string& kind, const std::filesystem::path& temp = defaultTemp())
    {
        const std::string prefix = "telvane-" + kind + "-";
        std::error_code error;
        for (std::filesystem::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const std::string rest = name.substr(prefix.size());
            const std::size_t dash = rest.find('-');
            if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) {
                continue; // a folder of the older form, or of another kind that shares the prefix
            }
            const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
            struct stat info {};
            if (pid <= 0 || ::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                info.st_uid != ::getuid() || isRunning(static_cast<pid_t>(pid))) {
                continue;
            }
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }

private:
    static std::filesystem::path defaultTemp()
    {
        std::error_code error;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        return error ? std::filesystem::path("/tmp") : temp;
    }

    static bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

    static std::string make(const std::string& kind)
    {
        removeAbandoned(kind);
        std::string pattern =
            (defaultTemp() / ("telvane-" + kind + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch folder from " + pattern);
        }
        return pattern;
    }

    std::string m_path;
};

} // namespace Testing
} // namespace Utilities
