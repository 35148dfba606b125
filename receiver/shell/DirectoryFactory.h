#pragma once

#include <mutex>

namespace Receiver {

class Directory;

// Hands out the process-wide directory object. Any thread.
class DirectoryFactory {
public:
    static DirectoryFactory& Instance();
    virtual ~DirectoryFactory();

    // The platform's directory (X11FileDirectory::Instance()); not owned by the caller.
    virtual Directory* createDirectory();
    // The directory handed out instead of the platform's (not owned); null gives the platform's
    // again. For tests, which need a directory that asks nobody.
    void setDirectory(Directory* directory);

private:
    DirectoryFactory() = default;
    static DirectoryFactory* s_instance;
    static std::mutex s_mutex;
    Directory* m_directory = nullptr;
};

} // namespace Receiver
