#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// The sender simulator's process (senderSimulatorProcess) run by a test: started with its
// options, it is ready once it printed "ready"; its "name value" lines before that are its
// proxies, every line is kept (with --sender-id the security service prints "call <operation>"
// per dispatch). kill ends it at once, as a sender that crashes; start may be called again, for
// example with "--ports" of the process before, as a sender that restarts on its ports. From the
// kill until the next run is ready the TCP ports of the killed run stay bound here without
// listening: a dial is refused, as by a crashed sender, and no other socket of the machine (a
// parallel test's listener or outgoing connection) can take them meanwhile, while the new run,
// whose listeners reuse the address, binds them.
//
// Threads: one reader thread per run collects the output; every operation is for the test's own
// thread except lines and waitForLine, which may be called from any.
namespace SenderSimulator {

class SimulatorProcess {
public:
    explicit SimulatorProcess(std::string executable);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Throws std::runtime_error when the process cannot be started or ends (or does not print
    // "ready") within the limit; it is then killed.
    void start(const std::vector<std::string>& options, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // SIGKILL and reap, then hold the run's TCP ports; nothing when not running.
    void kill();
    // SIGSTOP, returning once the process is stopped: a sender that answers nothing while its
    // sockets stay open (the kernel still takes new connections into their backlog). resume
    // (SIGCONT) lets it go on; kill ends a stopped process as well. Nothing when not running.
    void pause();
    void resume();
    bool running() const { return m_pid > 0; }
    // Writes one command line to the process's input ("hold getId", "fail setDisplays", ...);
    // throws std::runtime_error when it is not running or the line cannot be written.
    void tell(const std::string& line);

    // The value of a "name value" line printed before "ready" ("ssl", "main", "security", ...).
    std::string value(const std::string& name) const;
    // The port of a proxy or endpoint text (its "-p"), 0 when it has none.
    static int port(const std::string& text);
    // Every line of the current run, in order.
    std::vector<std::string> lines() const;
    // True once the current run printed the line.
    bool waitForLine(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    void readOutput(int fd);
    void reap();
    // Binds the TCP ports the current run printed ("tcp", "ssl") without listening.
    void holdPorts();
    void releasePorts();

    const std::string m_executable;
    pid_t m_pid = -1;
    int m_input = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::map<std::string, std::string> m_values;
    bool m_ready = false;
    bool m_ended = false;
    // The sockets that keep a killed run's ports until the next run is ready.
    std::vector<int> m_heldPorts;
};

} // namespace SenderSimulator
