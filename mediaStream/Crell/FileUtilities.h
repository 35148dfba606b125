#pragma once

#include <string>
#include <vector>

// File and directory helpers of the Crell library. Failures are thrown as text.
namespace Crell {

bool exists(const std::string& path);
bool isDirectory(const std::string& path);

// Makes path and its missing parents (permission 0777 before the file-creation mask).
void createDirectory(const std::string& path);

// The same with the given permission and message prefix ("Crell::createDirectory" or "Log").
void createDirectoryWithMode(const std::string& path, unsigned mode, const char* prefix);

// Fills list with the entries of the pattern's directory whose names match its last part (shell
// wildcards), sorted by byte order: mode 0 files only, mode 1 directories only, other modes both.
void sortFiles(std::vector<std::string>& list, const std::string& pattern, int mode);

// The C library's ctime text of now, newline included.
std::string getDateTime();

// Not available on this platform; each throws its "not implemented" text.
void deleteFile(const std::string& path);
std::string getCurrentDirectory();
void splitPath(const std::string& path, std::string& directory, std::string& file);
long long getModificationTime(const std::string& path);

// No effect on this platform; the first returns its argument.
unsigned setTimerResolution(unsigned resolution);
void unsetTimerResolution(unsigned resolution);

} // namespace Crell
