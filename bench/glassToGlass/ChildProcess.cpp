/*
 * Starts a program with changed environment variables and its output in a log file, then lets the
 * caller poll it, read its CPU time and end it. The constructor prepares everything and forks;
 * running() also reaps the child once it has exited. After that the pid may belong to another
 * process, so m_reaped keeps the other methods from using it.
 */
#include "bench/glassToGlass/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

ChildProcess::ChildProcess(std::vector<std::string> arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& logPath, bool holdInput)
{
    // Everything the child needs is made before fork: between fork and exec only async-signal-safe calls.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            // The comparison includes the equals sign, so an override of LOG leaves LOG_DIR alone.
            replaced = replaced || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        }
        if (!replaced) {
            variables.emplace_back(*e);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // Pointers are taken only once variables is complete, because growing the vector could move
    // the strings.
    for (std::string& v : variables) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    // Close-on-exec drops this descriptor in the new program, while the copies dup2 makes on 1 and
    // 2 stay open.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int input[2] = {-1, -1};
    if (holdInput && pipe2(input, O_CLOEXEC) != 0) {
        input[0] = input[1] = -1;
    }
    m_pid = fork();
    if (m_pid == 0) {
        dup2(input[0] >= 0 ? input[0] : ::open("/dev/null", O_RDONLY), 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // Its own process group, so that a TERM reaches whatever it starts.
        setpgid(0, 0);
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only if exec failed; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    if (log >= 0) {
        ::close(log);
    }
    if (input[0] >= 0) {
        ::close(input[0]);
    }
    // Holding the write end keeps the child's input from reaching end of file until stop() closes
    // it; it is -1 without a pipe.
    m_input = input[1];
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::running()
{
    if (m_pid <= 0 || m_reaped) {
        return false;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        return false;
    }
    return true;
}

double ChildProcess::cpuSeconds() const
{
    if (m_pid <= 0 || m_reaped) {
        return -1;
    }
    std::ifstream file("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or parentheses, so fields are counted from
    // the last closing one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // After the name: state (field 3) ... utime (14), stime (15).
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && (fields >> field); ++index) {
        if (index == 14) {
            utime = std::strtoull(field.c_str(), nullptr, 10);
        } else if (index == 15) {
            stime = std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    // With 100 ticks a second, utime 250 and stime 50 give 3.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void ChildProcess::stop(int boundMs)
{
    // Done even if the child has already exited; the -1 keeps a second call, such as the
    // destructor's, from closing the descriptor again.
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    if (!running()) {
        return;
    }
    // The negative pid addresses the group; the plain pid covers a child that has not yet reached
    // setpgid.
    kill(-m_pid, SIGTERM);
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // SIGKILL cannot be caught or ignored, so this wait can block without a bound of its own.
    if (running()) {
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
    }
}
