#include "utilities/LibraryLoader/TrustedFolderAuthenticator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The path with every symbolic link, "." and ".." resolved; empty (and errno set) when it cannot
// be resolved, for instance because it does not exist.
std::string resolved(const std::string& path)
{
    std::unique_ptr<char, FreeDeleter> real(::realpath(path.c_str(), nullptr));
    return real ? std::string(real.get()) : std::string();
}

bool isInside(const std::string& path, const std::string& folder)
{
    if (path == folder) {
        return true;
    }
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Empty when path (already resolved) is owned by the user or root and writable by nobody else.
std::string checkOwnerAndMode(const std::string& path, const struct stat& info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return path + ": owned by uid " + std::to_string(info.st_uid) + ", neither the user (uid " +
               std::to_string(::geteuid()) + ") nor root";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return path + ": writable by others (mode " + octal(info.st_mode) + ")";
    }
    return {};
}

// Empty when every folder from dir (resolved, inside folder) up to folder passes checkOwnerAndMode.
std::string checkFolders(const std::string& dir, const std::string& folder)
{
    for (std::filesystem::path current(dir);; current = current.parent_path()) {
        struct stat info {};
        if (::stat(current.c_str(), &info) != 0) {
            return current.string() + ": cannot be examined (" + std::strerror(errno) + ")";
        }
        std::string fault = checkOwnerAndMode(current.string(), info);
        if (!fault.empty() || current.string() == folder || !isInside(current.string(), folder)) {
            return fault;
        }
    }
}

} // namespace

TrustedFolderAuthenticator::TrustedFolderAuthenticator(std::string trustedFolder)
    : m_trustedFolder(std::move(trustedFolder))
{
}

bool TrustedFolderAuthenticator::hasValidSignature(const std::string& path)
{
    m_error = check(path);
    return m_error.empty();
}

std::string TrustedFolderAuthenticator::error()
{
    return m_error;
}

std::string TrustedFolderAuthenticator::check(const std::string& path) const
{
    const std::string folder = resolved(m_trustedFolder);
    if (folder.empty()) {
        return m_trustedFolder + ": trusted folder cannot be resolved (" + std::strerror(errno) + ")";
    }
    const std::string file = resolved(path);
    if (file.empty()) {
        return path + ": cannot be resolved (" + std::strerror(errno) + ")";
    }
    // The folder named in the path is checked as well as the one the file really lies in, so a
    // link inside the trusted folder cannot lead out of it.
    const std::string namedFolder = resolved(std::filesystem::path(path).parent_path().string());
    if (!isInside(file, folder) || file == folder || namedFolder.empty() || !isInside(namedFolder, folder)) {
        return path + ": lies outside the trusted folder " + folder;
    }

    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return file + ": cannot be examined (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(info.st_mode)) {
        return file + ": not a regular file";
    }
    std::string fault = checkOwnerAndMode(file, info);
    if (fault.empty()) {
        fault = checkFolders(std::filesystem::path(file).parent_path().string(), folder);
    }
    if (fault.empty()) {
        fault = checkFolders(namedFolder, folder);
    }
    return fault;
}
