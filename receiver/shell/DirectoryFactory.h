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

private:
    DirectoryFactory() = default;
    static DirectoryFactory* s_instance;
    static std::mutex s_mutex;
};

} // namespace Receiver
