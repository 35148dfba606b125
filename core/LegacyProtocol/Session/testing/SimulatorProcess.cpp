/*
 * Runs the simulator executable as a child process and talks to it over two pipes, one to its
 * input and one from its output. start forks and then waits while a reader thread turns output
 * into lines and values under m_mutex, signalling m_changed for each line and at the end of
 * output. kill ends and reaps the child, then binds the TCP ports it had printed; these sockets
 * stay open until a later start succeeds or the object goes. The process id, input pipe and held
 * sockets have no lock, so only the owning thread may touch them.
 */
#include "core/LegacyProtocol/Session/testing/SimulatorProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SenderSimulator {

namespace {

// The value of an option ("-h") of a proxy or endpoint text, empty when it has none.
std::string optionOf(const std::string& text, const std::string& option)
{
    const std::size_t at = text.find(" " + option + " ");
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t begin = at + option.size() + 2;
    return text.substr(begin, text.find(' ', begin) - begin);
}

// A socket bound to host:port with the address reusable and not listening, or -1.
int holdPort(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only: no name lookup can delay the bind or choose another address.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        return -1;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The reuse option must be set before bind, or it has no effect on this bind.
    if (fd >= 0 && (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
                    bind(fd, found->ai_addr, found->ai_addrlen) != 0)) {
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

} // namespace

SimulatorProcess::SimulatorProcess(std::string executable) : m_executable(std::move(executable)) {}

SimulatorProcess::~SimulatorProcess()
{
    // The kill comes first because it may itself bind ports, which the release then closes.
    kill();
    releasePorts();
}

void SimulatorProcess::start(const std::vector<std::string>& options, std::chrono::milliseconds limit)
{
    // Must run before m_values is cleared below: the ports to hold are read from the previous
    // run's values.
    kill();
    int output[2];
    int input[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(input, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // Built before the fork: the child may only make async-signal-safe calls until exec.
    std::vector<std::string> words{m_executable};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the copies, so the child keeps only its standard streams;
        // the original pipe ends close at exec.
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
        // from the parent; the closed pipe then ends the reader, and start throws without waiting
        // out its limit.
        _exit(127);
    }
    close(input[0]);
    // While this process kept a write end open, the reader would never see the end of the output.
    close(output[1]);
    if (pid < 0) {
        close(input[1]);
        close(output[0]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
        m_values.clear();
        m_ready = false;
        m_ended = false;
    }
    m_pid = pid;
    m_input = input[1];
    m_reader = std::thread([this, fd = output[0]] { readOutput(fd); });

    std::unique_lock<std::mutex> lock(m_mutex);
    // An early end also stops the wait, so m_ready is tested again to tell a ready process from
    // one that ended.
    const bool ready = m_changed.wait_for(lock, limit, [this] { return m_ready || m_ended; }) && m_ready;
    lock.unlock();
    if (!ready) {
        kill();
        throw std::runtime_error("the simulator process did not become ready: " + m_executable);
    }
    // The new run listens on its ports by now, the old ones among them if it was given them.
    releasePorts();
}

void SimulatorProcess::readOutput(int fd)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t end = 0;
        // One read may hold several lines or part of one. An unfinished line stays in pending for
        // the next read; text without a final newline is never recorded.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
            if (!m_ready) {
                const std::size_t space = line.find(' ');
                if (line == "ready") {
                    m_ready = true;
                } else if (space != std::string::npos) {
                    // Splits at the first space only, so a value may contain spaces itself. A
                    // repeated name keeps its last value, and after "ready" lines go to m_lines
                    // alone.
                    m_values[line.substr(0, space)] = line.substr(space + 1);
                }
            }
            m_changed.notify_all();
        }
    }
    close(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

void SimulatorProcess::kill()
{
    if (m_pid <= 0) {
        reap();
        return;
    }
    ::kill(m_pid, SIGKILL);
    // SIGKILL also ends a process stopped by pause, so the wait inside reap cannot hang on it.
    reap();
    // The process's sockets were closed when it ended, before the reap returned: the ports are
    // taken at once, before any other socket of the machine can be given them.
    holdPorts();
}

void SimulatorProcess::holdPorts()
{
    std::vector<std::string> served;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const char* name : {"tcp", "ssl"}) {
            const auto it = m_values.find(name);
            if (it != m_values.end()) {
                served.push_back(it->second);
            }
        }
    }
    for (const std::string& text : served) {
        const int port = SimulatorProcess::port(text);
        const std::string host = optionOf(text, "-h");
        // A text without a host or with port 0 is skipped, as is a port that cannot be bound:
        // holding is an attempt and reports nothing.
        const int fd = port > 0 && !host.empty() ? holdPort(host, port) : -1;
        if (fd >= 0) {
            m_heldPorts.push_back(fd);
        }
    }
}

void SimulatorProcess::releasePorts()
{
    for (const int fd : m_heldPorts) {
        close(fd);
    }
    m_heldPorts.clear();
}

void SimulatorProcess::pause()
{
    if (m_pid <= 0 || ::kill(m_pid, SIGSTOP) != 0) {
        return;
    }
    int status = 0;
    // The signal takes effect asynchronously; WUNTRACED makes waitpid return for a stop as well as
    // for an end.
    while (waitpid(m_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
}

void SimulatorProcess::resume()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGCONT);
    }
}

void SimulatorProcess::tell(const std::string& line)
{
    if (m_pid <= 0 || m_input < 0) {
        throw std::runtime_error("the simulator process is not running: cannot tell it \"" + line + "\"");
    }
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        // A pipe may take only part of the text, so the loop continues from the first unwritten
        // byte.
        const ssize_t count = write(m_input, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw std::runtime_error("writing \"" + line + "\" to the simulator process: " + std::strerror(errno));
        }
        written += static_cast<std::size_t>(count);
    }
}

void SimulatorProcess::reap()
{
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    // Joined after the process is gone, since the reader returns only at the end of its output.
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

std::string SimulatorProcess::value(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        throw std::runtime_error("the simulator process printed no " + name);
    }
    return it->second;
}

int SimulatorProcess::port(const std::string& text)
{
    const std::size_t option = text.find(" -p ");
    // stoi stops at the first character that is no digit: "-p 4000 -t 700" gives 4000.
    return option == std::string::npos ? 0 : std::stoi(text.substr(option + 4));
}

std::vector<std::string> SimulatorProcess::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool SimulatorProcess::waitForLine(const std::string& line, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Lines printed before the call count too. The wait also stops when the output ends, so the
    // second search decides the result.
    return m_changed.wait_for(lock, limit, [&] {
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end() || m_ended;
    }) && std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

} // namespace SenderSimulator
