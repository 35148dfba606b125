#pragma once

// A program the glass-to-glass benchmark starts (an X server, a window manager, a sender or a
// viewer): started without a shell, its output into a log file, its CPU time read from
// /proc/<pid>/stat, and ended (TERM, then KILL after a bound) when the object goes. A child
// started on a thread that entered another network namespace lives in that namespace.
//
// Threads: one thread at a time.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class ChildProcess {
public:
    // Starts arguments[0] (looked up in PATH) with the environment variables of environment added;
    // stdout and stderr go to logPath. With holdInput its input is a pipe that stays open until
    // stop (for programs that run until their input closes), otherwise /dev/null. pid() is -1 when
    // it could not start.
    ChildProcess(std::vector<std::string> arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment, const std::string& logPath,
                 bool holdInput = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    // User and system CPU seconds of the process so far (all its threads); -1 when gone.
    double cpuSeconds() const;
    // Ends it: TERM, and KILL when it is still there after boundMs.
    void stop(int boundMs = 3000);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_input = -1;
};
