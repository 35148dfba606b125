#include "mediaStream/Crell/FileUtilities.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace Crell {

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void createDirectoryWithMode(const std::string& path, unsigned mode, const char* prefix)
{
    if (isDirectory(path))
        return;
    if (exists(path))
        throw stringf("%s: Tried to make the directory %s, but there is a file of the same name.", prefix,
                      path.c_str());
    const std::size_t cut = path.find_last_of("/\\");
    const std::string parent = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    if (!parent.empty() && !isDirectory(parent))
        createDirectoryWithMode(parent, mode, prefix);
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && !isDirectory(path))
        throw stringf("%s: Could not make the directory \"%s\". Parent is \"%s\".", prefix, path.c_str(),
                      parent.c_str());
}

void createDirectory(const std::string& path)
{
    createDirectoryWithMode(path, 0777, "Crell::createDirectory");
}

void sortFiles(std::vector<std::string>& list, const std::string& pattern, int mode)
{
    list.clear();
    if (pattern.empty())
        return;
    const std::size_t cut = pattern.find_last_of("/\\");
    std::string directory = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut);
    const std::string filePattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (directory.empty())
        directory = "/";
    const std::string prefix = directory == "/" ? directory : directory + "/";
    struct dirent** entries = nullptr;
    const int count = scandir(directory.c_str(), &entries, nullptr, alphasort);
    for (int i = 0; i < count; ++i) {
        const std::string name = entries[i]->d_name;
        std::free(entries[i]);
        if (fnmatch(filePattern.c_str(), name.c_str(), 0) != 0)
            continue;
        const bool directoryEntry = isDirectory(prefix + name);
        if ((mode == 0 && !directoryEntry) || (mode == 1 && directoryEntry) || (mode != 0 && mode != 1))
            list.push_back(prefix + name);
    }
    std::free(entries);
    std::sort(list.begin(), list.end());
}

std::string getDateTime()
{
    const std::time_t now = std::time(nullptr);
    char buffer[32];
    return ctime_r(&now, buffer) ? std::string(buffer) : std::string();
}

void deleteFile(const std::string&)
{
    throw std::string("'deleteFile' not implemented for Linux yet");
}

std::string getCurrentDirectory()
{
    throw std::string("'getCurrentDirectory' not implemented for Linux yet");
}

void splitPath(const std::string&, std::string&, std::string&)
{
    throw std::string("'splitPath' not implemented for Linux yet");
}

long long getModificationTime(const std::string&)
{
    throw std::string("'getModificationTime' not implemented for Linux yet");
}

unsigned setTimerResolution(unsigned resolution)
{
    return resolution;
}

void unsetTimerResolution(unsigned) {}

} // namespace Crell
