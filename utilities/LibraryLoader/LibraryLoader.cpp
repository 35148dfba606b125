#include "utilities/LibraryLoader/LibraryLoader.h"

#include "utilities/LibraryLoader/ILibraryAuthenticator.h"
#include "utilities/LibraryLoader/LibraryRefusedException.h"

#include <dlfcn.h>

namespace Utilities {

LibraryLoader::LibraryLoader(const std::string& path, std::shared_ptr<ILibraryAuthenticator> authenticator)
{
    if (path.empty()) {
        throw Exception("empty library name");
    }
    if (!authenticator) {
        throw Exception("Invalid authenticator");
    }
    if (!authenticator->hasValidSignature(path)) {
        throw LibraryRefusedException("Invalid signature: " + authenticator->error());
    }
    m_handle = ::dlopen(path.c_str(), RTLD_NOW);
    if (m_handle == nullptr) {
        const char* reason = ::dlerror();
        throw Exception("Failed to load library: " + std::string(reason != nullptr ? reason : path));
    }
}

LibraryLoader::~LibraryLoader()
{
    ::dlclose(m_handle);
}

void* LibraryLoader::symbol(const std::string& name) const
{
    // A symbol may legitimately be null, so the error state is what tells a missing export.
    ::dlerror();
    void* address = ::dlsym(m_handle, name.c_str());
    if (address == nullptr || ::dlerror() != nullptr) {
        throw Exception("Failed to load function: " + name);
    }
    return address;
}

} // namespace Utilities
