#pragma once

#include <QString>

#include <string>

namespace Utilities {

// File tests on UTF-8 or QString paths. Thread-safe; nothing throws.
class FilePermissions {
public:
    // Exists, is readable and is no directory.
    static bool isFileReadable(const std::string& path);
    static bool isFileReadable(const QString& path);
    // An application bundle (a folder named *.app), or exists, is executable and is no directory.
    static bool isFileExecutable(const std::string& path);
    static bool isFileExecutable(const QString& path);
};

} // namespace Utilities
