/*
 * Makes a uniquely named folder under /tmp when built and deletes it when destroyed; an empty path
 * means there is nothing to delete.
 */
#include "bench/glassToGlass/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

ScratchFolder::ScratchFolder(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    // mkdtemp writes the random part over the X's in place, so it needs a writable,
    // null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder for its owner alone.
    if (mkdtemp(name.data()) != nullptr) {
        m_path = name.data();
    }
}

ScratchFolder::~ScratchFolder()
{
    if (m_path.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    if (error) {
        std::fprintf(stderr, "scratch folder %s was not removed: %s\n", m_path.c_str(), error.message().c_str());
    }
}
