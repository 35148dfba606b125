#pragma once

#include <memory>
#include <string>

namespace Crell {

// One log file in the process's per-run folder ("Crell_logs/<date>_<time>/" below the log
// directory, made for the user alone). The file is opened (truncated) on the first write and kept
// open until destruction. Writes from several threads are serialised. Failures are thrown as text.
class Log {
public:
    // An empty name or one with white space is refused.
    explicit Log(const std::string& name);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Formats and appends one piece of text, unchanged (no newline is added); a null or empty
    // format does nothing. Flushes unless setNoFlush() was called.
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setNoFlush();
    // The full path of the file once it is open, else "".
    std::string path() const;

    // The folder below which the per-run folder is made; it can be changed only until the first
    // log file of the process was opened.
    static void setDirectory(const std::string& directory);
    // After the first file was opened: ends with the per-run folder and "/".
    static std::string getDirectory();

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_noFlush = false;
};

} // namespace Crell
