#include "StageTrace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace Utilities {

int StageTrace::descriptor()
{
    // Read once: a trace is chosen when the process starts, and a mark must stay a flag's test.
    static const int fd = [] {
        const char* path = std::getenv(kVariable);
        return path && *path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void StageTrace::write(Stage stage, std::uint64_t key)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    static const std::uint32_t process = static_cast<std::uint32_t>(::getpid());
    const Record record{static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec,
                        static_cast<std::uint32_t>(stage), process, key};
    // One write of a record below PIPE_BUF to an appending file lands whole, whoever else writes.
    if (::write(descriptor(), &record, sizeof(record)) != static_cast<ssize_t>(sizeof(record))) {
        // A full disk loses marks, never the picture.
    }
}

} // namespace Utilities
