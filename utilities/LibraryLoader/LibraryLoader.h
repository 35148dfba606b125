#pragma once

#include "utilities/Exception.h"

#include <memory>
#include <string>

class ILibraryAuthenticator;

namespace Utilities {

// One shared library opened at run time, after an authenticator has accepted the file, closed by
// the destructor. Callers hold it in a std::shared_ptr and keep a copy in the deleter of every
// object they obtain from the library, so the code stays mapped as long as any such object
// exists. Holds no lock: one owner uses it at a time. It does not log; failures are its
// exceptions' texts.
class LibraryLoader {
public:
    // Throws Utilities::Exception "empty library name", "Invalid authenticator",
    // "Failed to load library: " and dlerror's text; a refusal by the authenticator throws
    // LibraryRefusedException "Invalid signature: " and the authenticator's error().
    LibraryLoader(const std::string& path, std::shared_ptr<ILibraryAuthenticator> authenticator);
    ~LibraryLoader();
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    // The exported symbol as a function pointer of type T; throws Utilities::Exception
    // "Failed to load function: " and the name when the library does not export it.
    template <typename T> T getFunction(const std::string& name) const { return reinterpret_cast<T>(symbol(name)); }

private:
    void* symbol(const std::string& name) const;

    void* m_handle = nullptr;
};

} // namespace Utilities
