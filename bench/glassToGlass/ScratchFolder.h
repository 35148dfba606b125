#pragma once

// A run's own folder under /tmp (mode 0700): the run's keys, passwords and logs go there, and the
// folder goes with everything in it when the object goes, whichever way the run ends. Links inside
// are removed, never followed.
//
// Threads: made and ended on one thread.
#include <string>

class ScratchFolder {
public:
    // prefix: the folder's name before its random part, as in "telvane-glass".
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
