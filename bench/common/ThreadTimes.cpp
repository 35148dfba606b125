#include "bench/common/ThreadTimes.h"

#include <dirent.h>

#include <fstream>

namespace BenchThreads {

std::map<long, ThreadTime> threadTimes()
{
    std::map<long, ThreadTime> times;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return times;
    }
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        ThreadTime t;
        std::getline(std::ifstream(base + "/comm"), t.name);
        unsigned long long running = 0, waiting = 0;
        if (std::ifstream(base + "/schedstat") >> running >> waiting) {
            t.running = static_cast<double>(running) / 1e9;
            t.waiting = static_cast<double>(waiting) / 1e9;
            times[std::stol(entry->d_name)] = t;
        }
    }
    closedir(tasks);
    return times;
}

} // namespace BenchThreads
