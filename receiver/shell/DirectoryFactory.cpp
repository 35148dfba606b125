#include "DirectoryFactory.h"

#include "X11FileDirectory.h"

namespace Receiver {

DirectoryFactory* DirectoryFactory::s_instance = nullptr;
std::mutex DirectoryFactory::s_mutex;

DirectoryFactory& DirectoryFactory::Instance()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_instance) {
        s_instance = new DirectoryFactory();
    }
    return *s_instance;
}

DirectoryFactory::~DirectoryFactory()
{
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

Directory* DirectoryFactory::createDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return m_directory != nullptr ? m_directory : X11FileDirectory::Instance();
}

void DirectoryFactory::setDirectory(Directory* directory)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    m_directory = directory;
}

} // namespace Receiver
